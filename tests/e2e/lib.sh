# The machinery the whole-program tests share: a private X server, a fresh folder with its own
# home, copies of the program, waiting for windows, files and exits, keys and clicks,
# screenshots, the clipboard, a real FTP server, and the clean-up on exit. Each test script
# sources it and calls
#   e2e_setup "$@"
# with its own arguments: QUILLARK XSHOT XCLOSE [CASE ARGUMENTS...]. E2E_ARTIFACTS names the
# folder for its screenshots and logs. Exit code 77 means "skipped". A test that uploads calls
# run_in_private_network "$@" before e2e_setup.

set -euo pipefail

E2E_WAIT=${E2E_WAIT:-30}  # seconds any one wait may take (sanitizer builds start slowly)
CONFIG_NAME=VuzeveduRuz.xml
TITLE_SUFFIX=-v2.0
TITLE_REGEX='[-]v2[.]0$'  # the main window, whatever its server name
DEFAULT_SERVER=我的FTP服务器

# Where the main window's controls sit in its template: x y width height in template units
# of a 195 x 281 window. Pixels scale with the expanded window's size, so a font of other
# metrics moves nothing here.
TEMPLATE_WIDTH=195
TEMPLATE_HEIGHT=281
declare -A CONTROLS=(
  [close]="137 73 43 14"
  [error_list]="93 74 86 13"
  [server_name]="60 177 126 12"
  [user_name]="60 217 127 12"
)
# The compact layout ends COMPACT_MARGIN pixels below the status frame, whose bottom edge
# lies at COMPACT_FRAME_BOTTOM template units.
COMPACT_FRAME_BOTTOM=90
COMPACT_MARGIN=10
ERROR_LIST_TITLE_REGEX='^查看错误信息$'

# The test FTP server (tests/support/ftp_server.py, pyftpdlib) and server entry 0 pointing at
# it: the link of an uploaded file is http://HTTP_ADDR/FTP_DIR/NAME.
E2E_SUPPORT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
FTP_USER=tester
FTP_PASSWORD=secret
FTP_DIR=pub
HTTP_ADDR=www.test

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*" >&2
  exit 77
}

# Runs the calling script again inside a private network namespace with only the loopback
# up (tests/support/in_netns.sh), unless it runs in one already: there the test server takes
# port 21 on 127.0.0.1 and nothing reaches the real network. The X server started later
# lives in the namespace too; clients reach it through its socket file.
run_in_private_network() {
  [ "$(ip -o link show | awk -F': ' '{ print $2 }')" = lo ] && return 0
  exec "$E2E_SUPPORT/in_netns.sh" bash "$0" "$@"
}

# Runs the calling script again in a mount namespace of its own when it runs as the superuser,
# so that make_read_only can mount there without touching the machine's mounts.
run_in_private_mounts() {
  [ "$(id -u)" -ne 0 ] || [ -n "${E2E_PRIVATE_MOUNTS:-}" ] && return 0
  unshare --mount true 2>/dev/null || skip "no mount namespace here"
  E2E_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
}

# Makes `folder` read-only for everything started later, as a copy of the program in a system
# folder or on a read-only medium sees its own folder: a read-only bind mount for the
# superuser (whom permissions do not stop), else no write permission. Undone on exit.
make_read_only() {
  if [ "$(id -u)" -eq 0 ]; then
    { mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"; } ||
      skip "no read-only bind mount here"
  else
    chmod a-w "$1"
  fi
  READ_ONLY+=("$1")
  touch "$1/written" 2>/dev/null && fail "$1 is still writable"
  return 0
}

e2e_setup() {
  QUILLARK=$1 XSHOT=$2 XCLOSE=$3
  shift 3
  CASE_ARGS=("$@")
  ARTIFACTS=${E2E_ARTIFACTS:-$PWD/e2e-artifacts/$(basename "$0" .sh)}
  rm -rf "$ARTIFACTS"
  mkdir -p "$ARTIFACTS"
  PROGRAM_LOCALE=C.UTF-8
  private_workspace
}

# A fresh folder in WORK, removed on exit with every program started and the X server, a home
# of its own inside it and a private X server logging into ARTIFACTS: what each run of the
# program needs, for the tests and for the start-up benchmark.
private_workspace() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillark-e2e.XXXXXX")
  PIDS=()
  READ_ONLY=()
  XVFB_PID=
  trap e2e_cleanup EXIT
  private_home
  start_x_server
}

# HOME and the XDG folders inside the test's folder: menu entries land there, never in the
# real home. No session bus: nothing reaches the desktop the tests run from.
private_home() {
  export HOME=$WORK/home
  export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
  export XDG_RUNTIME_DIR=$HOME/runtime
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
  export QT_QPA_PLATFORM=xcb
}

# Xvfb picks a free display itself and writes its number once it accepts clients. It listens
# on the abstract socket only: in a private network namespace it sees no other server's
# abstract socket, picks :0 whatever runs outside, and a socket file in /tmp/.X11-unix would
# replace (and at its exit remove) the file of the desktop's own display. The server is asked
# once whether it answers, so that a server that cannot be reached fails here and says so;
# -noreset keeps it from resetting when that first client leaves.
start_x_server() {
  mkfifo "$WORK/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix -noreset -br \
    3>"$WORK/displayfd" 2>"$ARTIFACTS/xvfb.log" &
  XVFB_PID=$!
  local display=
  read -r -t "$E2E_WAIT" display <"$WORK/displayfd" || true
  [ -n "$display" ] || fail "the X server did not start (see $ARTIFACTS/xvfb.log)"
  export DISPLAY=:$display
  wait_until "the X server answers on $DISPLAY" x_server_answers
}

x_server_answers() {
  is_running "$XVFB_PID" || fail "the X server ended (see $ARTIFACTS/xvfb.log)"
  xdpyinfo >/dev/null 2>&1
}

e2e_cleanup() {
  local status=$?
  local pid
  for pid in "${PIDS[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    cp "$WORK"/*/"$CONFIG_NAME" "$ARTIFACTS"/ 2>/dev/null || true
    local log
    for log in "$ARTIFACTS"/quillark-*.log; do
      [ -s "$log" ] && { echo "--- $log"; cat "$log"; } >&2
    done
  fi
  if [ -n "$XVFB_PID" ]; then
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && ! is_running "$XVFB_PID"; then
      echo "the X server had ended before the test did (see $ARTIFACTS/xvfb.log)" >&2
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  local folder
  for folder in "${READ_ONLY[@]}"; do
    umount "$folder" 2>/dev/null || chmod u+w "$folder"
  done
  rm -rf "$WORK"
  exit "$status"
}

# Skips the test when `locale` is not installed here (scripts/install-deps generates it).
require_locale() {
  local wanted
  wanted=$(echo "$1" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')
  locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx "$wanted" ||
    skip "the locale $1 is not installed (scripts/install-deps generates it)"
}

# A folder holding a copy of the program: it keeps its configuration beside its executable.
install_program() {
  mkdir -p "$1"
  cp "$QUILLARK" "$1/quillark"
}

# Starts the program in `folder` with the remaining arguments; its pid is left in STARTED_PID.
start_program() {
  local folder=$1
  shift
  local log=$ARTIFACTS/quillark-$((${#PIDS[@]} + 1)).log
  LANG=$PROGRAM_LOCALE LC_ALL=$PROGRAM_LOCALE "$folder/quillark" "$@" >"$log" 2>&1 &
  STARTED_PID=$!
  PIDS+=("$STARTED_PID")
}

# Prints the ids of the mapped windows of process `pid` whose titles match `regex`. (This
# xdotool ignores --name when --pid is given, so the titles are matched here.)
windows_of() {
  local pid=$1 regex=$2 window
  for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [[ $(xdotool getwindowname "$window" 2>/dev/null) =~ $regex ]] && echo "$window"
  done
  return 0
}

# Prints the id of the first mapped window of process `pid` whose title matches `regex`.
wait_window() {
  local pid=$1 regex=$2 window= deadline=$((SECONDS + E2E_WAIT))
  until window=$(windows_of "$pid" "$regex" | head -n 1) && [ -n "$window" ]; do
    is_running "$pid" || fail "process $pid ended before a window titled /$regex/ appeared"
    [ "$SECONDS" -lt "$deadline" ] || fail "no window of process $pid titled /$regex/"
    sleep 0.05
  done
  echo "$window"
}

# Runs the command until it succeeds; fails with `what` when the time is up.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + E2E_WAIT))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting until $what"
    sleep 0.05
  done
}

window_height() {
  xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p'
}

window_width() {
  xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p'
}

height_is() {  # window, test operator, value
  [ "$(window_height "$1")" "$2" "$3" ]
}

# The expanded window (the whole template) is taller than wide; the compact one is not.
is_expanded() {
  [ "$(window_height "$1")" -gt "$(window_width "$1")" ]
}

is_compact() {
  ! is_expanded "$1"
}

title_is() {
  [ "$(xdotool getwindowname "$1")" = "$2" ]
}

is_running() {
  kill -0 "$1" 2>/dev/null
}

has_ended() {
  ! is_running "$1"
}

# Waits for process `pid` to end and fails unless its exit code is `expected`.
expect_exit() {
  local pid=$1 expected=$2 code=0
  wait_until "process $pid has ended" has_ended "$pid"
  wait "$pid" || code=$?
  [ "$code" -eq "$expected" ] || fail "process $pid ended with $code, expected $expected"
}

# Keys go to the focused window. A window manager is asked to activate it; the tests' X
# server runs none, and there the focus is set directly.
focus_window() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

press() {
  local window=$1
  shift
  focus_window "$window"
  xdotool key "$@"
}

type_text() {
  focus_window "$1"
  xdotool type --delay 0 -- "$2"
}

# Characters that are not on the keyboard map go in through the clipboard: xdotool would
# remap a key for each of them, and the program may read the key before the new map.
paste_text() {
  take_clipboard "$2"
  press "$1" ctrl+v
}

# Another program (a background xclip serving until the next owner) takes the clipboard
# with `text`. Its output goes nowhere: it would hold the caller's pipes open.
take_clipboard() {
  printf '%s' "$1" | xclip -selection clipboard -t UTF8_STRING -i >/dev/null 2>&1
  wait_until "the clipboard holds '$1'" clipboard_is "$1"
}

# The clipboard as another program pastes it (empty when nobody owns it).
clipboard_text() {
  xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true
}

clipboard_is() {
  [ "$(clipboard_text)" = "$1" ]
}

# The expanded window's size, which CONTROLS scale with; taken while the window is expanded.
remember_expanded_size() {
  EXPANDED_WIDTH=$(window_width "$1")
  EXPANDED_HEIGHT=$(window_height "$1")
}

# The same scale taken from the compact layout, for a window that must not be expanded (Esc
# would open the configuration mode and replace the status text).
remember_size_from_compact() {
  EXPANDED_WIDTH=$(window_width "$1")
  EXPANDED_HEIGHT=$((($(window_height "$1") - COMPACT_MARGIN) * TEMPLATE_HEIGHT /
    COMPACT_FRAME_BOTTOM))
}

# Clicks the middle of a control of CONTROLS.
click_control() {
  local window=$1 x y w h
  read -r x y w h <<<"${CONTROLS[$2]}"
  local px=$(((2 * x + w) * EXPANDED_WIDTH / (2 * TEMPLATE_WIDTH)))
  local py=$(((2 * y + h) * EXPANDED_HEIGHT / (2 * TEMPLATE_HEIGHT)))
  xdotool mousemove --sync --window "$window" "$px" "$py" click 1
}

shot() {
  "$XSHOT" "$ARTIFACTS/$2.png" "$1" || fail "no screenshot of window $1"
}

# A configuration file with one server entry as the program writes it: fifteen lines ending
# in CR LF, UTF-8. Arguments: server name, FTP address, default directory, user, password,
# HTTP address, file delay, folder delay (seconds).
config_text() {
  printf '%s\r\n' \
    '<XML Quillark Software Configuration>' \
    '<ServerInformationConfig>' \
    "<FTPServerName[0]>$1</FTPServerName[0]>" \
    "<FTPServerAddr[0]>$2</FTPServerAddr[0]>" \
    "<DefaultDirectory[0]>$3</DefaultDirectory[0]>" \
    "<UserName[0]>$4</UserName[0]>" \
    "<Password[0]>$5</Password[0]>" \
    "<HTTPAddr[0]>$6</HTTPAddr[0]>" \
    '</ServerInformationConfig>' \
    '<GlobalConfig>' \
    "<FileFinishDelayTime>$7</FileFinishDelayTime>" \
    "<FolderFinishDelayTime>$8</FolderFinishDelayTime>" \
    '<ServerNum>1</ServerNum>' \
    '</GlobalConfig>' \
    '</XML>'
}

# The file of a first start, unless a user name or a server name is given.
expected_config() {
  local user=${1:-Username} server=${2:-$DEFAULT_SERVER} host=ftp.example.com
  config_text "$server" "$host" MyImg "$user" Kdnbjlxa "$host" 2 10
}

# A file whose server entry 0 is the test FTP server, with the file and folder delays given.
upload_config() {
  config_text "$DEFAULT_SERVER" 127.0.0.1 "$FTP_DIR" "$FTP_USER" "$FTP_PASSWORD" "$HTTP_ADDR" \
    "$1" "$2"
}

# True when `file` holds exactly the bytes of expected_config with the given arguments.
config_is() {
  local file=$1
  shift
  [ -f "$file" ] && cmp -s "$file" <(expected_config "$@")
}

expect_config() {
  config_is "$@" || fail "$1 differs from the expected file:
$(diff <(expected_config "${@:2}") "$1" 2>&1 | cat -A)"
}

# Dolphin's entries that start the program in `folder`, one per line (files, folders).
dolphin_entries_of() {
  grep -lxF "Exec=\"$1/quillark\" %F" "$XDG_DATA_HOME"/kio/servicemenus/*.desktop 2>/dev/null ||
    true
}

# Both of the program's entries (files and folders) exist for Dolphin and Nautilus under the
# label "上传到" + `server`, and no entry carries another label.
menus_are_labelled() {
  local folder=$1 server=$2 entries
  mapfile -t entries < <(dolphin_entries_of "$folder")
  [ "${#entries[@]}" -eq 2 ] || return 1
  [ "$(grep -h '^Name=' "${entries[@]}")" = "Name=上传到$server"$'\n'"Name=上传到$server" ] ||
    return 1
  [ "$(ls "$XDG_DATA_HOME/nautilus/scripts")" = "上传到$server" ]
}

# Starts the test FTP server on 127.0.0.1:21 (the script must run in a private network
# namespace) with the fault given (none, refuse-stor, refuse-mkd, ...; see ftp_server.py),
# serving FTP_ROOT; FTP_DIR exists in it. Every command it receives goes to FTP_LOG. Returns
# once it accepts connections.
start_ftp_server() {
  local fault=${1:-none}
  FTP_ROOT=$WORK/ftp/root
  FTP_LOG=$ARTIFACTS/ftp-commands.log
  mkdir -p "$FTP_ROOT/$FTP_DIR"
  /usr/bin/python3 "$E2E_SUPPORT/ftp_server.py" --root "$FTP_ROOT" --user "$FTP_USER" \
    --password "$FTP_PASSWORD" --ready-file "$WORK/ftp/ready" --command-log "$FTP_LOG" \
    --fault "$fault" >"$ARTIFACTS/ftp-server.log" 2>&1 &
  FTP_PID=$!
  PIDS+=("$FTP_PID")
  wait_until "the FTP server listens on 127.0.0.1:21" ftp_server_ready
}

ftp_server_ready() {
  [ -f "$WORK/ftp/ready" ] && return 0
  is_running "$FTP_PID" ||
    fail "the FTP server did not start (see $ARTIFACTS/ftp-server.log; is port 21 free?)"
  return 1
}

# True once the server has seen `count` (default 1) sessions end with QUIT: an upload has
# ended and its result is on the window.
ftp_sessions_ended() {
  local quits
  quits=$(grep -cx QUIT "$FTP_LOG" 2>/dev/null) || true
  [ "${quits:-0}" -ge "${1:-1}" ]
}

has_no_window() {  # pid, title regex
  [ -z "$(windows_of "$1" "$2")" ]
}

# The wall clock in milliseconds, for the least time the program must wait for something.
now_ms() {
  local now=${EPOCHREALTIME//[.,]/}
  echo $((now / 1000))
}
