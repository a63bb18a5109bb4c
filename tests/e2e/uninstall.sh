#!/usr/bin/env bash
# The full uninstall end to end, from a folder whose name holds a blank, quotes, "$" and a
# backquote: "卸载", Yes, then No. The farewell shows, the window goes about three seconds
# later, and within a few seconds more the program, its configuration file and the removal
# script are gone, nothing else in the folder is touched, no file-manager entry of the
# program remains, and no name in the path ran as a command.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
CONTROLS[uninstall]="9 257 23 12"

parent=$WORK/'it'"'"'s my "tools" $HOME `touch INJECTED`'
app=$parent/bin
install_program "$app"
echo "mine" >"$app/notes.txt"
expected_config >"$app/$CONFIG_NAME"
start_program "$app"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
# The Exec lines escape the path's quotes, so the entries are counted, not matched.
menu_entries_written() {
  [ "$(find "$XDG_DATA_HOME/kio/servicemenus" -name '*.desktop' 2>/dev/null | wc -l)" -eq 2 ]
}
wait_until "the menu entries are written" menu_entries_written
press "$window" Escape
wait_until "Esc expands the window" is_expanded "$window"
remember_expanded_size "$window"

click_control "$window" uninstall
question=$(wait_window "$pid" '^quillark$')
shot "$question" first-question
press "$question" Return  # Yes, the default button
first=$question
another_question() {
  question=$(windows_of "$pid" '^quillark$' | grep -vx "$first" | head -n 1)
  [ -n "$question" ]
}
wait_until "the second question shows" another_question
shot "$question" second-question
press "$question" alt+n  # No: remove the program itself
answered=$(now_ms)
sleep 0.5
shot "$window" farewell

expect_exit "$pid" 0
gone_after=$(($(now_ms) - answered))
[ "$gone_after" -ge 2500 ] || fail "the window went after $gone_after ms, before the farewell's wait"
folder_holds_only_notes() {
  [ "$(LC_ALL=C ls -A "$app")" = notes.txt ]
}
wait_until "the program, its file and the script are gone" folder_holds_only_notes
[ "$(cat "$app/notes.txt")" = mine ] || fail "notes.txt was changed"
leftovers=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -type f)
[ -z "$leftovers" ] || fail "files of the program remain: $leftovers"
[ -z "$(find "$WORK" "$PWD" -maxdepth 3 -name INJECTED)" ] || fail "a path ran as a command"
