#!/usr/bin/env bash
# The first start, with no configuration file, under the locale given as the case argument
# (C.UTF-8 by default). The defaults are written beside the executable as the fifteen
# expected UTF-8 lines whatever the locale, readable by the owner alone, before the welcome
# box asks anything; Return answers the box; the window then opens expanded under the default
# title, the file-manager entries start this copy of the program, and "关闭" (Return) ends it
# with exit code 0 and the same file.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

if [ "${#CASE_ARGS[@]}" -gt 0 ]; then
  require_locale "${CASE_ARGS[0]}"
  PROGRAM_LOCALE=${CASE_ARGS[0]}
fi
# A blank and Chinese in the folder's name: the file-manager entries must quote the path, and
# under GBK its UTF-8 bytes must pass through unchanged.
app="$WORK/程序 目录"
install_program "$app"
start_program "$app"
pid=$STARTED_PID

# The welcome box carries the executable's name as its caption.
box=$(wait_window "$pid" '^quillark$')
shot "$box" welcome
config=$app/$CONFIG_NAME
expect_config "$config"
[ "$(stat -c %a "$config")" = 600 ] || fail "$config has mode $(stat -c %a "$config"), not 600"

press "$box" Return
window=$(wait_window "$pid" "$TITLE_REGEX")
title_is "$window" "$DEFAULT_SERVER$TITLE_SUFFIX" ||
  fail "title '$(xdotool getwindowname "$window")', expected '$DEFAULT_SERVER$TITLE_SUFFIX'"
is_expanded "$window" ||
  fail "the window opened compact ($(window_width "$window") x $(window_height "$window"))"
shot "$window" expanded
menus_are_labelled "$app" "$DEFAULT_SERVER" || fail "menu entries: $(find "$HOME" -type f)"
for entry in $(dolphin_entries_of "$app"); do
  [ -x "$entry" ] || fail "$entry is not executable: Dolphin would ask before using it"
done
# The application menu's entry starts this program with no argument, with its icon beside.
launcher=$XDG_DATA_HOME/applications/quillark.desktop
grep -qxF "Exec=\"$app/quillark\"" "$launcher" || fail "application entry: $(cat "$launcher" 2>&1)"
desktop-file-validate "$launcher" || fail "the application entry is not valid"
png_size() {  # "WIDTHxHEIGHT" of a PNG file, from its header
  /usr/bin/python3 -c 'import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n"
print("%dx%d" % struct.unpack(">II", head[16:24]))' "$1"
}
for size in 16 32; do
  [ "$(png_size "$XDG_DATA_HOME/icons/hicolor/${size}x$size/apps/quillark.png")" = "${size}x$size" ] ||
    fail "no ${size}x$size icon"
done

press "$window" Return
expect_exit "$pid" 0
expect_config "$config"
