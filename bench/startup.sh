#!/usr/bin/env bash
# Start-up benchmark: Quillark from its spawn to its first painted window, side by side with a
# bare Qt dialog, in a private X server, with a usable configuration beside the program (the
# compact window, no welcome box) and a private home for the menu entries it writes.
#   bench/startup.sh [BUILD-DIR] [RUNS]      defaults: build-release, 30
# The build needs the targets quillark, quillark_startup_probe and quillark_startup_bare.
set -euo pipefail

build=$(realpath "${1:-$(dirname "$0")/../build-release}")
runs=${2:-30}
for tool in app/quillark bench/quillark_startup_probe bench/quillark_startup_bare; do
  [ -x "$build/$tool" ] || { echo "startup.sh: no $build/$tool; build it first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillark-startup.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
export XDG_RUNTIME_DIR=$HOME/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8

mkdir "$work/app"
cp "$build/app/quillark" "$work/app/quillark"
printf '%s\r\n' '<XML Quillark Software Configuration>' '<ServerInformationConfig>' \
  '<FTPServerName[0]>我的FTP服务器</FTPServerName[0]>' \
  '<FTPServerAddr[0]>ftp.example.com</FTPServerAddr[0]>' \
  '<DefaultDirectory[0]>MyImg</DefaultDirectory[0]>' '<UserName[0]>Username</UserName[0]>' \
  '<Password[0]>Kdnbjlxa</Password[0]>' '<HTTPAddr[0]>ftp.example.com</HTTPAddr[0]>' \
  '</ServerInformationConfig>' '<GlobalConfig>' '<FileFinishDelayTime>2</FileFinishDelayTime>' \
  '<FolderFinishDelayTime>10</FolderFinishDelayTime>' '<ServerNum>1</ServerNum>' \
  '</GlobalConfig>' '</XML>' >"$work/app/VuzeveduRuz.xml"

# A black root (-br): a window shows nothing but black until it paints itself.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -br 3>"$work/displayfd" 2>/dev/null &
xvfb=$!
display=
read -r -t 30 display <"$work/displayfd" || true
[ -n "$display" ] || { echo "startup.sh: the X server did not start" >&2; exit 1; }
export DISPLAY=:$display

echo "start-up to the first painted window, $runs runs each, $(nproc) CPUs," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/quillark_startup_probe" "$runs" "$work/app/quillark" \
  "$build/bench/quillark_startup_bare"
