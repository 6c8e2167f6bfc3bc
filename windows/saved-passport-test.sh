#!/usr/bin/env bash
# Fills in the same passport in the Windows program under Wine and in the Linux program, both
# under one Xvfb and driven by xdotool, saves it from each and compares the two files, which must
# be byte for byte the same apart from the time in `stored`. The Windows program runs from drive C:
# in the Russian setting, and its passport is saved under a bare name: the save dialog must start
# in the user's Documents, the file must be named <name>.ewz.xml, and Qt must leave nothing in the
# registry.
#   windows/saved-passport-test.sh WINDOWS_PROGRAM_FOLDER LINUX_PROGRAM
set -euo pipefail
windows_dir=$(realpath "$1")
linux_program=$(realpath "$2")
cd "$(dirname "$0")/.."
work="$PWD/build-windows/saved-passport"
rm -rf "$work" && mkdir -p "$work"

program_pid=""
# shellcheck source=windows/wine-session.sh
source windows/wine-session.sh
wine_session_cleanup() { [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true; }
wine_session_start "$work"
wine_session_boot

title="Фестиваль «Вельмора» - Электронный паспорт работы (2013 / 2014) v.2.2.2"
# Waits for a visible window titled exactly $2 among those of class $1 and prints its id.
window_named() {
  local id
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --class "$1" 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$2" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  echo "no window '$2'" >&2
  return 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.6; }
# Text goes in through the clipboard: xdotool's typing of letters outside the keyboard layout does
# not reach Wine's programs.
type_text() {
  printf '%s' "$1" | xclip -selection clipboard
  xdotool key ctrl+v
  sleep 0.5
}

# Adds a participant through the identifier dialog and types the names.
add_participant() {  # add_participant CLASS MAIN ADD_X NAMES_X ID SURNAME NAME PATRONYMIC
  local class=$1 main=$2 add_x=$3 names_x=$4 dialog
  click "$main" "$add_x" 193
  dialog=$(window_named "$class" "Добавить") || { import -window root "$work/no-dialog.png"; return 1; }
  click "$dialog" 124 36
  type_text "$5"
  click "$dialog" 203 65
  sleep 0.5
  click "$main" "$names_x" 75 && type_text "$6"
  click "$main" "$names_x" 121 && type_text "$7"
  click "$main" "$names_x" 167 && type_text "$8"
}

# The scripted inputs, then the save into the file $2.
fill_and_save() {  # fill_and_save CLASS PATH
  local class=$1 main subjects
  main=$(window_named "$class" "$title")
  click "$main" 240 73 && type_text "Сборник стихотворений «Весна»"
  click "$main" 240 140 && type_text "Стихи о весне, 2014"
  click "$main" 240 238 && type_text "Windows XP"
  click "$main" 240 300 && type_text "Открыть файл stihi.doc"
  click "$main" 138 405 && type_text "123456"
  click "$main" 510 405 && type_text "ул. Примерная, 1"
  click "$main" 200 432 && type_text "(000) 000-00-00"
  click "$main" 580 432 && type_text "school@example.org"
  click "$main" 734 348
  subjects=$(window_named "$class" "Разделы фестиваля, к которым относится работа")
  click "$subjects" 28 82
  click "$subjects" 560 358
  sleep 1
  # The first click after the modal dialog only activates the window again.
  click "$main" 292 11
  click "$main" 292 11
  add_participant "$class" "$main" 58 235 "123-456-798" "Иванов" "Пётр" "Сергеевич"
  add_participant "$class" "$main" 443 624 "765-432-193" "Петрова" "Анна" "Ивановна"
  click "$main" 413 11
  click "$main" 200 200 && type_text "Проверка сохранения"
  click "$main" 729 484
  sleep 2
  xdotool key ctrl+a
  xdotool type --delay 40 "$2"
  xdotool key Return
  sleep 2
  import -window root "$work/$class-after-save.png"
  xdotool key Return
  sleep 1
}

echo "== Windows program"
program_dir="$wine_user_dir/AppData/Local/Programs/$(basename "$windows_dir")"
mkdir -p "$(dirname "$program_dir")" && cp -r "$windows_dir" "$program_dir"
(cd "$program_dir" && exec setsid "$wine" velmora-passport.exe >"$work/windows.log" 2>&1 &)
fill_and_save velmora-passport "windows"
# The program closes without asking; Wine writes its registry files once it has stopped.
wine_close_window "$(window_named velmora-passport "$title")"
/usr/lib/wine/wineserver -w
saved="$wine_user_dir/Documents/windows.ewz.xml"
if [ -f "$saved" ]; then
  echo "ok: saved under its bare name into Documents as windows.ewz.xml"
  cp "$saved" "$work/windows.ewz.xml"
else
  echo "FAILED: no windows.ewz.xml in Documents; the user's folder holds:"
  (cd "$wine_user_dir" && find . -name '*.xml' | sed 's/^/    /')
  exit 1
fi
qt_keys=$(cat "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" | grep -ci 'QtProject' || true)
if [ "$qt_keys" = 0 ]; then
  echo "ok: no key of Qt's in the registry after the save"
else
  echo "FAILED: Qt's keys in the registry after the save:"
  grep -i 'QtProject' "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" | sed 's/^/    /'
  exit 1
fi

echo "== Linux program"
QT_QPA_PLATFORMTHEME= "$linux_program" >"$work/linux.log" 2>&1 &
program_pid=$!
fill_and_save velmora-passport "$work/linux.ewz.xml"
kill "$program_pid" 2>/dev/null || true
program_pid=""

without_stored() { sed -E 's/ stored="[0-9]+"/ stored=""/' "$1"; }
for side in windows linux; do
  [ -s "$work/$side.ewz.xml" ] || { echo "FAILED: the $side program saved nothing"; exit 1; }
done
if cmp -s <(without_stored "$work/windows.ewz.xml") <(without_stored "$work/linux.ewz.xml"); then
  echo "ok: the passports saved by both programs are the same apart from stored" \
    "($(stat -c %s "$work/windows.ewz.xml") bytes)"
else
  echo "FAILED: the passports differ:"
  diff <(without_stored "$work/linux.ewz.xml") <(without_stored "$work/windows.ewz.xml") | head -40
  exit 1
fi
