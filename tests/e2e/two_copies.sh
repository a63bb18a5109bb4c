#!/usr/bin/env bash
# Two copies of the program started at once from one folder with no configuration file. Both
# may take the first start and write the defaults, each through its own temporary file: the
# file must end up as exactly the fifteen lines, nothing else may be left beside it, the menu
# entries exist once, and both copies end normally when closed.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

app=$WORK/app
install_program "$app"
config=$app/$CONFIG_NAME
start_program "$app"
first=$STARTED_PID
start_program "$app"
second=$STARTED_PID

# Nothing beside the program and its file: a temporary file left over shows here.
folder_holds_only_program_and_file() {
  [ "$(LC_ALL=C ls -A "$app")" = "$CONFIG_NAME"$'\n'"quillark" ]
}

# The copy that loads after the other has saved finds a usable file and greets nobody.
main_window_of() {
  local pid=$1 window
  window=$(wait_window "$pid" "^quillark\$|$TITLE_REGEX")
  if title_is "$window" quillark; then
    echo "copy $pid took the first start" >&2
    press "$window" Return
    window=$(wait_window "$pid" "$TITLE_REGEX")
  fi
  echo "$window"
}
first_window=$(main_window_of "$first")
second_window=$(main_window_of "$second")
shot "$second_window" second-copy
expect_config "$config"
folder_holds_only_program_and_file || fail "left beside the program: $(ls -A "$app")"
menus_are_labelled "$app" "$DEFAULT_SERVER" || fail "menu entries: $(find "$HOME" -type f)"

press "$first_window" Return
press "$second_window" Return
expect_exit "$first" 0
expect_exit "$second" 0
expect_config "$config"
folder_holds_only_program_and_file || fail "left beside the program: $(ls -A "$app")"
