#!/usr/bin/env bash
# A folder tree uploaded to a server that refuses every file (STOR answered 550). The tree's
# folders are created, no file is stored, and the summary offers "查看错误列表" in place of the
# close buttons, with no countdown. Clicking it opens the error list, whose text (copied out
# by the keyboard and pasted by another program) starts with the header and names every
# file. Closing the list leaves the program running with its buttons back; "关闭" then ends
# it, and since the copied list is on the clipboard it stays windowless until another
# program takes the clipboard; its exit status says that an upload failed.
source "$(dirname "$0")/lib.sh"
run_in_private_network "$@"
e2e_setup "$@"

start_ftp_server refuse-stor
app=$WORK/app
install_program "$app"
upload_config 2 1 >"$app/$CONFIG_NAME"
tree="$WORK/local/相册 2017"
mkdir -p "$tree/子 目录/空"
head -c 5000 /dev/urandom >"$tree/a.bin"
printf 'b\n' >"$tree/子 目录/b 2.txt"
printf 'h\n' >"$tree/子 目录/.hidden"
files=(a.bin 'b 2.txt' .hidden)

start_program "$app" "$tree"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
remember_size_from_compact "$window"
wait_until "the upload has ended" ftp_sessions_ended
sleep 0.3  # the summary is painted right after the session ends
shot "$window" summary

[ -z "$(find "$FTP_ROOT" -type f)" ] || fail "stored although refused: $(find "$FTP_ROOT" -type f)"
[ -d "$FTP_ROOT/$FTP_DIR/相册 2017/子 目录/空" ] ||
  fail "the folders were not created: $(find "$FTP_ROOT")"
# A countdown would have ended the program by now (FolderFinishDelayTime is 1 s).
sleep 2.5
is_running "$pid" || fail "the program ended after an upload with failures"

click_control "$window" error_list
list=$(wait_window "$pid" "$ERROR_LIST_TITLE_REGEX")
shot "$list" error-list
press "$list" ctrl+a ctrl+c
wait_until "the error list is on the clipboard" eval '[[ $(clipboard_text) == 错误列表如下：* ]]'
copied=$(clipboard_text)
for f in "${files[@]}"; do
  [[ $copied == *"文件$f上传失败！"* ]] || fail "the error list does not name '$f': $copied"
done

"$XCLOSE" "$list"
wait_until "the error list closes" has_no_window "$pid" "$ERROR_LIST_TITLE_REGEX"
is_running "$pid" || fail "closing the error list ended the program"
[ -n "$(windows_of "$pid" "$TITLE_REGEX")" ] || fail "the main window has gone with the list"
sleep 0.3
shot "$window" after-error-list

click_control "$window" close
wait_until "关闭 closes the window" has_no_window "$pid" "$TITLE_REGEX"
is_running "$pid" || fail "the copied error list was lost with the window"
take_clipboard "copied elsewhere"
expect_exit "$pid" 1  # an upload failed
