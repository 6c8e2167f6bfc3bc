#!/bin/sh
# Runs a test program beside the screen reader Orca as a blind user has them: on an X display of
# its own (Xvfb) with a window manager that hands the focus back when a window closes (openbox),
# a session bus of its own with at-spi2-core's accessibility bus started on it, and Orca reading
# it. Orca's debug log, where it writes every phrase it speaks, is ORCA_DEBUG_LOG: Orca writes it
# to a terminal, which `script` copies there line by line (a file of Orca's own is written in
# blocks, long after the phrase). Orca's preferences, Qt's runtime folder and the buses' sockets go
# to a folder of its own; there is no sound device, so nothing is heard.
set -eu
for tool in orca openbox xdotool xvfb-run dbus-run-session flock script; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (./dev installs it)"
    exit 0
  fi
done
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" ORCA_DEBUG_LOG="$work/orca.log"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
# Orca will not start beside another Orca of the same user, and --replace would end that one,
# which may be the user's own screen reader. Runs of this test wait for each other; beside any
# other Orca the test is skipped. (What the test starts does not hold the lock.)
exec 9>"${TMPDIR:-/tmp}/velmora-screen-reader-$(id -u).lock"
flock 9
if ps -u "$(id -u)" -o stat=,comm= | awk '$2 == "orca" && $1 !~ /^Z/ { found = 1 } END { exit !found }'; then
  echo "skipped: another Orca is running for this user"
  exit 0
fi
xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' dbus-run-session -- sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null
  openbox >/dev/null 2>&1 &
  wm=$!
  script --quiet --flush --command "orca --debug-file /dev/tty" "$ORCA_DEBUG_LOG" \
    </dev/null >/dev/null 2>&1 &
  reader=$!
  status=0
  "$@" || status=$?
  # Orca has ended before the lock is let go, so that the next run does not find it: `script`
  # ends with it and is then reaped here.
  orca=$(pgrep -P "$reader" || true)
  kill $orca "$wm" 2>/dev/null || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    case $(ps -o stat= -p "$reader") in Z* | "") break ;; esac
    sleep 0.5
  done
  kill -KILL $orca "$reader" 2>/dev/null || true
  wait "$reader" 2>/dev/null || true
  exit "$status"' sh "$@" 9>&-
