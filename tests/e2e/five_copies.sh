#!/usr/bin/env bash
# Five copies started at once, each uploading a file of its own, as a file manager does for a
# multiple selection. Their claims of the clipboard meet: the X server ignores a claim older
# than the current owner's. Every file arrives, the clipboard ends up holding one of the five
# links, and once another program takes the clipboard every copy ends with exit code 0 (none
# may wait for a clipboard it never owned). No clipboard manager runs here.
source "$(dirname "$0")/lib.sh"
run_in_private_network "$@"
e2e_setup "$@"

copies=5
start_ftp_server
app=$WORK/app
install_program "$app"
upload_config 1 10 >"$app/$CONFIG_NAME"
mkdir "$WORK/local"
links=()
for i in $(seq 1 "$copies"); do
  head -c $((20000 + i)) /dev/urandom >"$WORK/local/file $i.bin"
  links+=("http://$HTTP_ADDR/$FTP_DIR/file $i.bin")
done

# Started back to back, so that their uploads end, and their claims come, together.
pids=()
for i in $(seq 1 "$copies"); do
  start_program "$app" "$WORK/local/file $i.bin"
  pids+=("$STARTED_PID")
done
wait_until "all $copies uploads have ended" ftp_sessions_ended "$copies"
for i in $(seq 1 "$copies"); do
  cmp "$WORK/local/file $i.bin" "$FTP_ROOT/$FTP_DIR/file $i.bin" ||
    fail "file $i on the server differs"
done
for pid in "${pids[@]}"; do
  wait_until "the window of process $pid closes after the countdown" \
    has_no_window "$pid" "$TITLE_REGEX"
done

clipboard_holds_a_link() {
  local text link
  text=$(clipboard_text)
  for link in "${links[@]}"; do
    [ "$text" = "$link" ] && return 0
  done
  return 1
}
clipboard_holds_a_link || fail "the clipboard pastes '$(clipboard_text)', none of the links"
refused=$(cat "$ARTIFACTS"/quillark-*.log | grep -c 'Cannot set X11 selection owner') || true
echo "claims of the clipboard the X server ignored: ${refused:-0}"

take_clipboard "copied elsewhere"
for pid in "${pids[@]}"; do
  expect_exit "$pid" 0
done
