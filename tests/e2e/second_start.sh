#!/usr/bin/env bash
# A later start, with a usable configuration file: no welcome box, the compact window under
# the stored server name. Esc and the close box only switch between the compact and the
# expanded layout and never end the program; "关闭" ends it with exit code 0 and leaves the
# file as it was.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

app=$WORK/app
install_program "$app"
config=$app/$CONFIG_NAME
expected_config >"$config"
start_program "$app"
pid=$STARTED_PID

window=$(wait_window "$pid" "$TITLE_REGEX")
title_is "$window" "$DEFAULT_SERVER$TITLE_SUFFIX" ||
  fail "title '$(xdotool getwindowname "$window")', expected '$DEFAULT_SERVER$TITLE_SUFFIX'"
[ -z "$(windows_of "$pid" '^quillark$')" ] ||
  fail "a usable configuration was greeted as a first start"
compact=$(window_height "$window")
shot "$window" compact

# The compact window shows the status area alone: well under half the expanded height.
press "$window" Escape
wait_until "Esc expands the window" height_is "$window" -gt $((2 * compact))
remember_expanded_size "$window"
shot "$window" expanded
press "$window" Escape
wait_until "Esc compacts the window" height_is "$window" -eq "$compact"

"$XCLOSE" "$window"
wait_until "the close box expands the window" height_is "$window" -eq "$EXPANDED_HEIGHT"
"$XCLOSE" "$window"
wait_until "the close box compacts the window" height_is "$window" -eq "$compact"
is_running "$pid" || fail "Esc or the close box ended the program"

click_control "$window" close
expect_exit "$pid" 0
expect_config "$config"
