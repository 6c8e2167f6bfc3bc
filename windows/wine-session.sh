# Sourced by the Windows test scripts: a private Xvfb display and a Wine prefix of the test's own,
# both stopped when the script exits.
#   wine_session_start WORK    starts Xvfb (its log in WORK), sets DISPLAY, WINEPREFIX (WORK/wine)
#                              and wine (the 64-bit loader)
# A script that starts programs of its own defines wine_session_cleanup to stop them first.

wine_session_cleanup() { :; }

wine_session_stop() {
  wine_session_cleanup
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$wine_session_xvfb" 2>/dev/null || true
}

wine_session_start() {
  local work=$1 display=90
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  wine_session_xvfb=$!
  export DISPLAY=":$display"
  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine=/usr/lib/wine/wine64
  trap wine_session_stop EXIT
  sleep 1
}
