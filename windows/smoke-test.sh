#!/usr/bin/env bash
# Smoke test of the packed Windows program under Wine and Xvfb, as a Russian school PC runs it: the
# zip unpacked into the Documents folder of the user "Ученик" on drive C: of a fresh Wine prefix (no
# SDK on the path, so a DLL missing from the zip shows), in the Russian locale. Checks the window's
# title and client size, that Qt keeps nothing in the registry, and takes a screenshot of every page
# and dialog into build-windows/smoke/shots/.
#   windows/smoke-test.sh dist/velmora-passport-<version>-win64.zip
set -euo pipefail
zip=$(realpath "$1")
cd "$(dirname "$0")/.."
work="$PWD/build-windows/smoke"
shots="$work/shots"
rm -rf "$work" && mkdir -p "$shots"
(cd "$work" && unzip -q "$zip")
unpacked=$(find "$work" -maxdepth 1 -type d -name 'velmora-passport-*')

# shellcheck source=windows/wine-session.sh
source windows/wine-session.sh
wine_session_start "$work"
[ -n "${SMOKE_DEBUG:-}" ] && set -x
wine_session_boot
cp -r "$unpacked" "$wine_user_dir/Documents/"
program_dir="$wine_user_dir/Documents/$(basename "$unpacked")"
# Every key of Qt's own in the registry: a Qt program's file dialogs keep their folder there.
qt_keys() { cat "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" | grep -ci 'QtProject' || true; }

failures=0
check() {  # check WHAT ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: got '$2', expected '$3'"
    failures=$((failures + 1))
  fi
}

# Waits for a visible window whose title is exactly $1 and prints its id.
window_named() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --class velmora-passport 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id")" = "$1" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}
click() {  # click WINDOW X Y (in the window's client area)
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.7
}
shot() {  # shot WINDOW NAME
  sleep 0.5
  import -window "$1" "$shots/$2.png"
}
dialog_shot() {  # dialog_shot TITLE NAME CLOSING-KEY WHAT: waits for the dialog, shoots and closes it
  local dialog
  if dialog=$(window_named "$1"); then
    shot "$dialog" "$2"
    xdotool key --window "$dialog" "$3"
    sleep 1
  else
    check "$4" missing shown
  fi
}

# The licences and notices of everything shipped travel with it.
for notice in LICENSE.txt NOTICE.txt licenses/qt.txt licenses/LGPL-3.txt licenses/GPL-3.txt \
  licenses/LGPL-2.1.txt licenses/tahoma-wine.txt licenses/hunspell.txt licenses/hunspell-ru.txt \
  licenses/hunspell-en-us.txt licenses/libjpeg-turbo-README.ijg.txt licenses/libxml2.txt \
  licenses/libxslt.txt licenses/sqlite.txt licenses/libpq.txt licenses/sources.txt \
  licenses/patches/qt-no-settings.patch; do
  check "$notice in the zip" "$([ -s "$unpacked/$notice" ] && echo present)" present
done
check "the IJG's acknowledgement" \
  "$(grep -c 'based in part on the work of the Independent JPEG Group' "$unpacked/NOTICE.txt")" 1

title="Фестиваль «Вельмора» - Электронный паспорт работы (2013 / 2014) v.2.2.2"
start=$(date +%s%N)
# The program runs until Wine is stopped at the end; the shell that started it says nothing then.
(cd "$program_dir" && "$wine" velmora-passport.exe >"$work/program.log" 2>&1 &) 2>/dev/null
main=$(window_named "$title") || { echo "FAILED: no window titled '$title'"; exit 1; }
echo "window after $((($(date +%s%N) - start) / 1000000)) ms"
eval "$(xdotool getwindowgeometry --shell "$main")"
check "client area" "${WIDTH}x$HEIGHT" "787x502"

shot "$main" 1-work
click "$main" 240 73 && shot "$main" 1-work-title-help
click "$main" 240 140 && shot "$main" 1-work-description-help
click "$main" 240 238 && shot "$main" 1-work-requirements-help
click "$main" 240 300 && shot "$main" 1-work-manual-help
click "$main" 140 405 && shot "$main" 1-work-contacts-help
click "$main" 179 11 && shot "$main" 2-picture
click "$main" 292 11 && shot "$main" 3-participants
click "$main" 413 11 && shot "$main" 4-comments

# The dialogs: sections, the save check's message, the identifier and the picture dialogs.
click "$main" 70 11
click "$main" 734 348
dialog_shot "Разделы фестиваля, к которым относится работа" 5-subjects-dialog alt+F4 "section dialog"
click "$main" 729 484
dialog_shot "Неполная информация" 6-save-check-message Return "save check message"
click "$main" 292 11
click "$main" 58 193
dialog_shot "Добавить" 7-identifier-dialog alt+F4 "identifier dialog"
click "$main" 179 11
click "$main" 217 422
sleep 2
import -window root "$shots/8-picture-open-dialog.png"
xdotool key Escape
sleep 1
import -window root "$shots/9-after-dialogs.png"

# The preview writes its files into our private folder in the user's temporary folder and asks the
# shell to open the page (Wine hands it to the desktop's browser, if any).
click "$main" 615 484
sleep 3
import -window root "$shots/10-after-preview.png"
# Where no program takes the page (Wine has none for it), the window says so and where it lies.
if message=$(window_named "Предпросмотр"); then
  echo "ok: the preview says that its page could not be opened"
  shot "$message" 11-preview-not-opened
  xdotool key --window "$message" Return
  sleep 1
else
  echo "note: no message after the preview: a program has opened its page"
fi
temp_folder=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/Temp/velmora-passport' | head -1)
check "preview files in the temporary folder" \
  "$(cd "${temp_folder:-/nonexistent}" 2>/dev/null && ls | sort | tr '\n' ' ')" \
  "preview.ewz.xhtml preview.ewz.xml preview.ewz.xsl "

# The packed ewz imports the preview's passport into a new SQLite file with the zip's own driver.
if [ -n "$temp_folder" ]; then
  cp "$temp_folder/preview.ewz.xml" "$work/smoke.ewz.xml"
  imported=$(cd "$work" && "$wine" "$program_dir/ewz.exe" import smoke.ewz.xml --db smoke.sqlite 2>&1 |
    tr -d '\r' | grep -c 'добавлено работ: 1;' || true)
  check "ewz.exe import into SQLite" "$imported" 1
  # The zip's PostgreSQL driver loads, libpq.dll with it: what is said is that no server answers.
  refused=$(cd "$work" && "$wine" "$program_dir/ewz.exe" import smoke.ewz.xml \
    --db postgresql://ewz@127.0.0.1:9/none 2>&1 | tr -d '\r' || true)
  check "ewz.exe has its PostgreSQL driver" "$(grep -c 'нет драйвера' <<<"$refused" || true)" 0
fi
# The program closes without asking; Wine writes its registry files once it has stopped.
wine_close_window "$main"
/usr/lib/wine/wineserver -w
check "keys of Qt's in the registry after the dialogs" "$(qt_keys)" 0

echo "screenshots in $shots"
[ $failures -eq 0 ]
