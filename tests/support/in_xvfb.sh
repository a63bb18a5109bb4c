#!/usr/bin/env bash
# Runs its arguments against a private X server of their own (Xvfb, on the abstract socket
# only, on a display number it picks free itself) with Qt on its X11 platform, and ends the
# server afterwards. For tests that need what only a real X server does.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: in_xvfb.sh command [argument...]" >&2
  exit 2
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/quillark-xvfb.XXXXXX")
server=
end_server() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$folder"
}
trap end_server EXIT

mkfifo "$folder/displayfd"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -nolisten unix -noreset \
  3>"$folder/displayfd" 2>"$folder/xvfb.log" &
server=$!
display=
read -r -t 30 display <"$folder/displayfd" || true
if [ -z "$display" ]; then
  echo "in_xvfb.sh: the X server did not start:" >&2
  cat "$folder/xvfb.log" >&2
  exit 1
fi
# No session bus and no clipboard manager: nothing of the desktop the tests run from.
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY
DISPLAY=:$display QT_QPA_PLATFORM=xcb "$@"
