#!/usr/bin/env bash
# Two files and a folder given together, one argument each, as a file manager passes a
# selection: one window sends them all (over at most four connections, one login each), each
# file byte for byte where its own upload would put it and the folder with its tree; the
# clipboard holds the links of the two files, one per line, and still pastes them after the
# window has closed itself; the exit status is 0.
source "$(dirname "$0")/lib.sh"
run_in_private_network "$@"
e2e_setup "$@"

start_ftp_server
app=$WORK/app
install_program "$app"
upload_config 1 1 >"$app/$CONFIG_NAME"
local_dir=$WORK/local
tree="$local_dir/相册 2017"
mkdir -p "$tree/子 目录/空"
head -c 5000 /dev/urandom >"$tree/a.bin"
printf 'b\n' >"$tree/子 目录/b 2.txt"
first="$local_dir/季度 报告.bin"
second="$local_dir/-second.txt"  # a leading dash is a name, not an option
head -c 300000 /dev/urandom >"$first"
printf 'second\n' >"$second"
links="http://$HTTP_ADDR/$FTP_DIR/季度 报告.bin"$'\n'"http://$HTTP_ADDR/$FTP_DIR/-second.txt"

start_program "$app" "$first" "$tree" "$second"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
wait_until "both links are on the clipboard, one per line" clipboard_is "$links"
sleep 0.3  # the summary is painted right after the clipboard is set
shot "$window" uploaded

diff -r "$local_dir" "$FTP_ROOT/$FTP_DIR" || fail "the server does not hold what was selected"
logins=$(grep -c '^USER ' "$FTP_LOG") || true
[ "$logins" -ge 1 ] && [ "$logins" -le 4 ] || fail "$logins logins for one selection"

wait_until "the window closes after the countdown" has_no_window "$pid" "$TITLE_REGEX"
clipboard_is "$links" ||
  fail "after the window closed the clipboard pastes '$(clipboard_text)', not the two links"
take_clipboard "copied elsewhere"
expect_exit "$pid" 0
