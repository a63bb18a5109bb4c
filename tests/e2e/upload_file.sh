#!/usr/bin/env bash
# One file uploaded from the command line to the test FTP server, under the locale given as
# the case argument (C.UTF-8 by default; under GBK the name on disk is in GBK bytes, as a
# file manager there passes it). The file, named in Chinese with blanks, arrives byte for
# byte in the default directory and nothing else does; its link is on the clipboard; the
# window closes by itself once the countdown has run; the link still pastes in another
# program after the window has gone (no clipboard manager runs here), and the windowless
# process ends with exit code 0 once another program takes the clipboard.
source "$(dirname "$0")/lib.sh"
run_in_private_network "$@"
e2e_setup "$@"
if [ "${#CASE_ARGS[@]}" -gt 0 ]; then
  require_locale "${CASE_ARGS[0]}"
  PROGRAM_LOCALE=${CASE_ARGS[0]}
fi

delay=2  # FileFinishDelayTime: seconds of countdown
name='季度 报告 图 1.bin'
disk_name=$name
[[ $PROGRAM_LOCALE == *GBK ]] && disk_name=$(printf '%s' "$name" | iconv -f UTF-8 -t GBK)
link="http://$HTTP_ADDR/$FTP_DIR/$name"

start_ftp_server
app=$WORK/app
install_program "$app"
upload_config "$delay" 10 >"$app/$CONFIG_NAME"
# Every byte value, CR LF pairs among them, in more than one transfer buffer.
mkdir "$WORK/local"
file=$WORK/local/$disk_name
{ head -c 600000 /dev/urandom; printf '\r\n\n\r\0'; } >"$file"

start_program "$app" "$file"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
wait_until "the link '$link' is on the clipboard" clipboard_is "$link"
uploaded_at=$(now_ms)
sleep 0.3  # the success text is painted right after the clipboard is set
shot "$window" uploaded

cmp "$file" "$FTP_ROOT/$FTP_DIR/$disk_name" || fail "the file on the server differs"
[ "$(LC_ALL=C ls -A "$FTP_ROOT/$FTP_DIR")" = "$disk_name" ] ||
  fail "on the server: $(LC_ALL=C ls -A "$FTP_ROOT/$FTP_DIR" | cat -A)"

# A countdown step later the status counts the seconds left (the window closes at the
# earliest `delay` seconds after the upload).
left=$((uploaded_at + 1400 - $(now_ms)))
[ "$left" -le 0 ] || sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
shot "$window" countdown

wait_until "the window closes after the countdown" has_no_window "$pid" "$TITLE_REGEX"
waited=$(($(now_ms) - uploaded_at))
[ "$waited" -ge $((delay * 1000)) ] ||
  fail "the window closed ${waited} ms after the upload, before its $delay s countdown"
is_running "$pid" || fail "the process ended with its window: without a clipboard manager" \
  "the link is lost"
clipboard_is "$link" ||
  fail "after the window closed the clipboard pastes '$(clipboard_text)', not '$link'"

take_clipboard "copied elsewhere"
expect_exit "$pid" 0
