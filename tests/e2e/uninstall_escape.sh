#!/usr/bin/env bash
# Esc and the close box on the uninstall questions. The first one has a Cancel button, which
# Esc answers: the uninstall stops and nothing is touched. The second one is a Yes/No box,
# where No removes the program and its settings, so neither Esc nor the close box may answer
# it: it stays until a button is chosen. "Yes" then removes the menu entries alone, and the
# program and its configuration file are still there.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
CONTROLS[uninstall]="9 257 23 12"

app=$WORK/bin
install_program "$app"
expected_config >"$app/$CONFIG_NAME"
start_program "$app"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
press "$window" Escape
wait_until "Esc expands the window" is_expanded "$window"
remember_expanded_size "$window"
questions() {
  windows_of "$pid" '^quillark$'
}
no_question() {
  [ -z "$(questions)" ]
}
program_and_settings_stay() {
  [ -x "$app/quillark" ] || fail "the program was removed"
  [ -f "$app/$CONFIG_NAME" ] || fail "the configuration file was removed"
}

click_control "$window" uninstall
first=$(wait_window "$pid" '^quillark$')
shot "$first" first-question
press "$first" Escape  # Cancel
wait_until "Esc cancels the first question" no_question
program_and_settings_stay

click_control "$window" uninstall
first=$(wait_window "$pid" '^quillark$')
press "$first" Return  # Yes
second_question() {
  second=$(questions | grep -vx "$first" | head -n 1)
  [ -n "$second" ]
}
wait_until "the second question shows" second_question
press "$second" Escape
"$XCLOSE" "$second"
sleep 0.5
questions | grep -qx "$second" || fail "the second question went on Esc or the close box"
shot "$second" second-question-after-escape-and-close
program_and_settings_stay
press "$second" Return  # Yes: the menu entries only
report_shows() {
  questions | grep -vqx "$second"
}
wait_until "the removal of the menu entries is reported" report_shows
program_and_settings_stay
