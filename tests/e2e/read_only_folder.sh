#!/usr/bin/env bash
# A copy of the program in a folder it cannot write (a system folder, a read-only medium). The
# first start keeps its settings in $XDG_CONFIG_HOME/quillark/ and writes nothing beside the
# program; an edit is saved there; the next start finds them (no welcome again, the edited
# name in the title). The full uninstall says that the program itself cannot be removed
# instead of bidding farewell, and still removes the settings and the menu entries.
source "$(dirname "$0")/lib.sh"
run_in_private_mounts "$@"
e2e_setup "$@"
CONTROLS[uninstall]="9 257 23 12"

app=$WORK/app
install_program "$app"
make_read_only "$app"
settings=$XDG_CONFIG_HOME/quillark/$CONFIG_NAME
only_the_program_beside() {
  [ "$(LC_ALL=C ls -A "$app")" = quillark ] || fail "written beside the program: $(ls -A "$app")"
}

start_program "$app"
pid=$STARTED_PID
welcome=$(wait_window "$pid" '^quillark$')
press "$welcome" Return
window=$(wait_window "$pid" "$TITLE_REGEX")
wait_until "the defaults are saved in the user's folder" config_is "$settings"
remember_expanded_size "$window"
click_control "$window" server_name
press "$window" ctrl+a
type_text "$window" Q
wait_until "the edit is saved in the user's folder" config_is "$settings" Username Q
shot "$window" first-start
click_control "$window" close
expect_exit "$pid" 0
only_the_program_beside

start_program "$app"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
title_is "$window" "Q$TITLE_SUFFIX" || fail "title '$(xdotool getwindowname "$window")'"
[ -z "$(windows_of "$pid" '^quillark$')" ] || fail "the second start was greeted as a first"

press "$window" Escape
wait_until "Esc expands the window" is_expanded "$window"
click_control "$window" uninstall
question=$(wait_window "$pid" '^quillark$')
press "$question" Return  # Yes
first=$question
another_box() {
  box=$(windows_of "$pid" '^quillark$' | grep -vx "$first" | head -n 1)
  [ -n "$box" ]
}
wait_until "the second question shows" another_box
press "$box" alt+n  # No: remove the program itself
first=$box
wait_until "a box says the program stays" another_box
shot "$box" program-stays
press "$box" Return
expect_exit "$pid" 0
[ -x "$app/quillark" ] || fail "the program is gone from a read-only folder?"
only_the_program_beside
[ ! -e "$settings" ] || fail "the settings were not removed"
leftovers=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -type f)
[ -z "$leftovers" ] || fail "files of the program remain: $leftovers"
