#!/usr/bin/env bash
# Tests the per-user installer under Wine (and Xvfb for the installed program's window), in a
# fresh Wine prefix: a silent install puts the program, its Start-menu entry and its entry in the
# user's list of apps in place; the installed program opens its window; a silent uninstall leaves
# no file and no registry key of ours behind.
#   windows/installer-test.sh dist/velmora-passport-<version>-win64-setup.exe
set -euo pipefail
setup=$(realpath "$1")
cd "$(dirname "$0")/.."
work="$PWD/build-windows/installer-test"
rm -rf "$work" && mkdir -p "$work"

# shellcheck source=windows/wine-session.sh
source windows/wine-session.sh
wine_session_start "$work"
wine_session_boot

failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
expect() {  # expect DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
install_dir="$user_dir/AppData/Local/Programs/Velmora Passport"
start_menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
shortcut="$start_menu/Электронный паспорт работы.lnk"
desktop_shortcut="$user_dir/Desktop/Электронный паспорт работы.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraPassport'
registry_has_key() { "$wine" reg query "$key" >/dev/null 2>&1; }
# Every file or folder in the prefix that carries one of our names.
ours() {
  find "$WINEPREFIX/drive_c" \( -iname '*velmora*' -o -name 'Электронный паспорт работы*' \) \
    2>/dev/null | sort
}

before=$(ours)

echo "== an older Windows is refused"
"$wine" winecfg /v win7
/usr/lib/wine/wineserver -w
"$wine" "$setup" &
refusal=""
for _ in $(seq 100); do
  refusal=$(xdotool search --onlyvisible --name "установка" 2>/dev/null | head -1 || true)
  [ -n "$refusal" ] && break
  sleep 0.2
done
expect "the installer says why on Windows 7" test -n "$refusal"
if [ -n "$refusal" ]; then
  sleep 0.5
  import -window root "$work/older-windows-refused.png"
  xdotool key --window "$refusal" Return
fi
/usr/lib/wine/wineserver -w
expect "nothing installed on Windows 7" test ! -e "$install_dir"
"$wine" "$setup" /S || true
/usr/lib/wine/wineserver -w
expect "a silent install on Windows 7 installs nothing" test ! -e "$install_dir"
"$wine" winecfg /v win10
/usr/lib/wine/wineserver -w

echo "== silent install"
"$wine" "$setup" /S
/usr/lib/wine/wineserver -w
expect "program installed" test -f "$install_dir/velmora-passport.exe"
expect "ewz installed" test -f "$install_dir/ewz.exe"
expect "Qt's platform plug-in installed" test -f "$install_dir/platforms/qwindows.dll"
expect "Qt's PostgreSQL driver and libpq installed" test -f "$install_dir/sqldrivers/qsqlpsql.dll" \
  -a -f "$install_dir/libpq.dll"
expect "the licences and notices installed" test -f "$install_dir/LICENSE.txt" \
  -a -f "$install_dir/NOTICE.txt" -a -f "$install_dir/licenses/LGPL-3.txt"
expect "uninstaller in place" test -f "$install_dir/uninstall.exe"
expect "Start-menu entry" test -f "$shortcut"
expect "no desktop shortcut unless asked" test ! -e "$desktop_shortcut"
expect "entry in the user's apps list" registry_has_key
"$wine" reg export "$key" "$(printf 'Z:%s' "${work//\//\\}")\\entry.reg" /y >/dev/null 2>&1 || true
iconv -f UTF-16 -t UTF-8 "$work/entry.reg" 2>/dev/null | tr -d '\r' | grep -E '^"(Display|Uninstall)' |
  sed 's/^/    /' || true
expect "the entry is named in Russian" grep -q '"DisplayName"="Электронный паспорт работы"' \
  <(iconv -f UTF-16 -t UTF-8 "$work/entry.reg" 2>/dev/null | tr -d '\r')
expect "nothing written for all users" test -z "$(find "$WINEPREFIX/drive_c/ProgramData" \
  "$WINEPREFIX/drive_c/Program Files" -iname '*velmora*' 2>/dev/null)"

echo "== the installed program"
(cd "$install_dir" && exec setsid "$wine" velmora-passport.exe >"$work/program.log" 2>&1 &)
title="Фестиваль «Вельмора» - Электронный паспорт работы (2013 / 2014) v.2.2.2"
found=""
for _ in $(seq 100); do
  for id in $(xdotool search --onlyvisible --class velmora-passport 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = "$title" ] && found=$id
  done
  [ -n "$found" ] && break
  sleep 0.2
done
expect "installed program opens its window" test -n "$found"
[ -n "$found" ] && import -window root "$work/installed-program.png"
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true

echo "== silent install with /DESKTOP"
"$wine" "$setup" /S /DESKTOP
/usr/lib/wine/wineserver -w
expect "desktop shortcut when asked" test -f "$desktop_shortcut"

echo "== silent uninstall"
"$wine" "$install_dir/uninstall.exe" /S
/usr/lib/wine/wineserver -w
sleep 2
/usr/lib/wine/wineserver -w
expect "installed folder removed" test ! -e "$install_dir"
expect "Start-menu entry removed" test ! -e "$shortcut"
expect "desktop shortcut removed" test ! -e "$desktop_shortcut"
expect "apps-list entry removed" test ! "$(registry_has_key && echo yes)"
left=$(comm -13 <(echo "$before") <(ours))
expect "nothing of ours left behind" test -z "$left"
[ -n "$left" ] && echo "$left" | sed 's/^/    left: /'
# NSIS runs the uninstaller from a copy in the temporary folder that Windows deletes at the next
# start; say so when it is there.
find "$user_dir/Temp" -mindepth 1 -maxdepth 2 -newer "$work/xvfb.log" 2>/dev/null |
  sed 's/^/    in the temporary folder until the next start: /'

echo "== uninstall keeps a user's own file in the folder"
"$wine" "$setup" /S
/usr/lib/wine/wineserver -w
echo "mine" >"$install_dir/notes.txt"
"$wine" "$install_dir/uninstall.exe" /S
/usr/lib/wine/wineserver -w
sleep 2
/usr/lib/wine/wineserver -w
expect "the user's file is kept" test -f "$install_dir/notes.txt"
expect "only the user's file is left" test "$(ls -A "$install_dir")" = notes.txt

if [ $failures -eq 0 ]; then
  echo "installer test: all checks passed"
else
  echo "installer test: $failures check(s) FAILED"
  exit 1
fi
