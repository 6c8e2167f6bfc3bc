#!/bin/sh
# Runs a test program as a screen reader meets the passport program: on an X display of its own
# (Xvfb), with a session bus of its own and the accessibility bus of at-spi2-core started on it
# before the program, which looks for that bus only at its start, and with Qt's AT-SPI bridge on,
# as a desktop switches it on for a screen reader. The buses' sockets go to a folder of its own.
set -eu
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' dbus-run-session -- sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null
  exec "$@"' sh "$@"
