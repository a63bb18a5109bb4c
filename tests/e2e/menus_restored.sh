#!/usr/bin/env bash
# The file managers' entries against what was there before and what goes missing later. A first
# start with a system Thunar/uca.xml in $XDG_CONFIG_DIRS (after a folder that has none) and no
# uca.xml of the user's: the user's new file holds the system's action byte for byte beside
# ours, so nothing of the system's is hidden. The user then deletes the Dolphin entries, the
# Nautilus script and our Thunar actions: the next start writes them back byte for byte. The
# menu-only uninstall then takes the user's uca.xml away again, and the system's is untouched.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
CONTROLS[uninstall]="9 257 23 12"

system=$WORK/xdg/Thunar/uca.xml
mkdir -p "$(dirname "$system")"
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<actions>' '<action>' \
  '	<icon>utilities-terminal</icon>' '	<name>Open Terminal Here</name>' \
  '	<unique-id>1111111111111111-1</unique-id>' '	<command>term --dir %f</command>' \
  '	<description>Example for a custom action</description>' '	<patterns>*</patterns>' \
  '	<startup-notify/>' '	<directories/>' '</action>' '</actions>' >"$system"
cp "$system" "$WORK/system-before"
export XDG_CONFIG_DIRS=$WORK/xdg-without-thunar:$WORK/xdg
uca=$XDG_CONFIG_HOME/Thunar/uca.xml
scripts=$XDG_DATA_HOME/nautilus/scripts

app=$WORK/app
install_program "$app"
start_program "$app"
pid=$STARTED_PID
press "$(wait_window "$pid" '^quillark$')" Return  # the welcome box of a first start
window=$(wait_window "$pid" "$TITLE_REGEX")
menus_are_labelled "$app" "$DEFAULT_SERVER" || fail "menu entries: $(find "$HOME" -type f)"
[ "$(grep -c '<unique-id>quillark-verb-' "$uca")" -eq 2 ] || fail "our actions: $(cat "$uca")"
# The user's file is the system's with ours inserted before its final "</actions>".
tail_bytes=$(printf '</actions>\n' | wc -c)
kept=$(($(stat -c %s "$system") - tail_bytes))
cmp -s <(head -c "$kept" "$uca") <(head -c "$kept" "$system") ||
  fail "the system's actions are not at the head of $uca: $(cat "$uca")"
[ "$(tail -n 1 "$uca")" = '</actions>' ] || fail "$uca does not end the list"
press "$window" Return
expect_exit "$pid" 0

# The user takes our entries away: Dolphin's, Nautilus' and our Thunar actions.
saved=$WORK/saved
mkdir -p "$saved"
mapfile -t dolphin < <(dolphin_entries_of "$app")
cp -p "${dolphin[@]}" "$scripts"/* "$uca" "$saved"/
rm "${dolphin[@]}" "$scripts"/*
cp "$system" "$uca"
entries_are_back() {
  local entry
  for entry in "${dolphin[@]}" "$scripts"/上传到"$DEFAULT_SERVER" "$uca"; do
    cmp -s "$entry" "$saved/$(basename "$entry")" || return 1
  done
}
start_program "$app"
pid=$STARTED_PID
window=$(wait_window "$pid" "$TITLE_REGEX")
wait_until "the next start writes the entries back" entries_are_back
for entry in "${dolphin[@]}" "$scripts"/*; do
  [ -x "$entry" ] || fail "$entry came back without its execute bit"
done

# "卸载", Yes, Yes: the menu entries alone go, and with them the file made for them.
press "$window" Escape
wait_until "Esc expands the window" is_expanded "$window"
remember_expanded_size "$window"
# A box of the program's other than those given; its id is left in BOX.
other_box() {
  BOX=$(windows_of "$pid" '^quillark$' | grep -vxF "$(printf '%s\n' "$@")" | head -n 1)
  [ -n "$BOX" ]
}
click_control "$window" uninstall
wait_until "the first question shows" other_box none
first=$BOX
press "$first" Return
wait_until "the second question shows" other_box "$first"
second=$BOX
press "$second" Return
wait_until "the removal is reported" other_box "$first" "$second"
press "$BOX" Return
expect_exit "$pid" 0
[ ! -e "$uca" ] || fail "$uca is left after the uninstall: $(cat "$uca")"
cmp -s "$system" "$WORK/system-before" || fail "the system's uca.xml was changed"
[ -z "$(find "$XDG_DATA_HOME" -name '*thunar*')" ] || fail "a record of uca.xml is left"
