# Sourced by the Windows test scripts: a private Xvfb display and a Wine prefix of the test's own,
# both stopped when the script exits, set up as a Russian school PC has it.
#   wine_session_start WORK    starts Xvfb (its log in WORK), sets DISPLAY, WINEPREFIX (WORK/wine),
#                              wine (the 64-bit loader) and the Russian setting below
#   wine_session_boot          makes the prefix, as Windows 10, with user folders of its own; sets
#                              wine_user_dir (drive C:'s folder of the user, as a Unix path)
#   wine_russian_setting DIR   the user "Ученик" and the locale ru_RU.UTF-8 (generated into DIR),
#                              which gives Wine's programs the ANSI code page 1251
#   wine_close_window ID       closes the window with Alt+F4 and waits until it has gone
# A script that starts programs of its own defines wine_session_cleanup to stop them first.

wine_session_cleanup() { :; }

wine_session_stop() {
  wine_session_cleanup
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$wine_session_xvfb" 2>/dev/null || true
}

wine_russian_setting() {
  local locales="$1/locale"
  # A locale of our own, so that the machine needs none generated.
  if [ ! -d "$locales/ru_RU.UTF-8" ]; then
    mkdir -p "$locales"
    localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" 2>/dev/null || [ -d "$locales/ru_RU.UTF-8" ]
  fi
  export LOCPATH="$locales" USER=Ученик LOGNAME=Ученик
  # For the programs started from here: this shell itself does not look at LOCPATH and would warn.
  {
    export LANG=ru_RU.UTF-8
    unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
  } 2>/dev/null
}

wine_session_boot() {
  "$wine" wineboot --init >/dev/null 2>&1
  # Wine 8 passes for Windows 7 unless told; the program is made for Windows 10 and 11.
  "$wine" winecfg /v win10 >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  wine_user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public |
    head -1)
  # Wine links Documents, Desktop and the like to this machine's home; a PC has folders there.
  local folder
  for folder in Desktop Documents Downloads Music Pictures Videos; do
    if [ -L "$wine_user_dir/$folder" ]; then
      rm "$wine_user_dir/$folder" && mkdir "$wine_user_dir/$folder"
    fi
  done
}

wine_close_window() {
  # A key that arrives while the program waits (its save does) is not taken: ask again.
  local _
  for _ in $(seq 20); do
    xdotool key --window "$1" alt+F4 2>/dev/null || true
    sleep 0.5
    xdotool search --onlyvisible --class velmora-passport 2>/dev/null | grep -qx "$1" || return 0
  done
  echo "window $1 did not close" >&2
  return 1
}

wine_session_start() {
  local work=$1 display=90
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  wine_session_xvfb=$!
  export DISPLAY=":$display"
  wine_russian_setting "$work"
  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wine=/usr/lib/wine/wine64
  trap wine_session_stop EXIT
  sleep 1
}
