#!/usr/bin/env bash
# Settings edits end to end. Every keystroke in the user-name field rewrites the file with the
# field's text at once; every keystroke in the server-name field also renames the window and
# the file-manager entries, and no entry is left under an earlier name.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

app=$WORK/app
install_program "$app"
config=$app/$CONFIG_NAME
expected_config >"$config"
start_program "$app"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
wait_until "the menu entries are written" menus_are_labelled "$app" "$DEFAULT_SERVER"
press "$window" Escape
wait_until "Esc expands the window" is_expanded "$window"
remember_expanded_size "$window"

# Select the whole field, then type: the first key replaces the text.
click_control "$window" user_name
press "$window" ctrl+a
typed=
for key in u 7 _ z; do
  type_text "$window" "$key"
  typed+=$key
  wait_until "the file holds the user name '$typed'" config_is "$config" "$typed"
done

click_control "$window" server_name
press "$window" ctrl+a
typed=
for key in M y - S 1; do
  type_text "$window" "$key"
  typed+=$key
  wait_until "the title follows the server name '$typed'" title_is "$window" "$typed$TITLE_SUFFIX"
  wait_until "the file holds the server name '$typed'" config_is "$config" u7_z "$typed"
  wait_until "the menu entries are labelled with '$typed'" menus_are_labelled "$app" "$typed"
done
shot "$window" edited

click_control "$window" close
expect_exit "$pid" 0
expect_config "$config" u7_z My-S1
