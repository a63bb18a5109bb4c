#!/usr/bin/env bash
# Settings edits end to end, under the locale given as the case argument (C.UTF-8 by
# default). Every keystroke in the user-name field rewrites the file with the field's text at
# once; every keystroke in the server-name field, and a pasted Chinese character, also renames
# the window and the file-manager entries, and no entry is left under an earlier name. The
# file stays UTF-8 whatever the locale.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
if [ "${#CASE_ARGS[@]}" -gt 0 ]; then
  require_locale "${CASE_ARGS[0]}"
  PROGRAM_LOCALE=${CASE_ARGS[0]}
fi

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
for key in M y - 服 1; do
  if [[ $key == [[:ascii:]] ]]; then type_text "$window" "$key"; else paste_text "$window" "$key"; fi
  typed+=$key
  wait_until "the title follows the server name '$typed'" title_is "$window" "$typed$TITLE_SUFFIX"
  wait_until "the file holds the server name '$typed'" config_is "$config" u7_z "$typed"
  wait_until "the menu entries are labelled with '$typed'" menus_are_labelled "$app" "$typed"
done
shot "$window" edited

click_control "$window" close
expect_exit "$pid" 0
expect_config "$config" u7_z My-服1
