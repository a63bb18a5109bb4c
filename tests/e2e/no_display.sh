#!/usr/bin/env bash
# Started where there is no display to open windows on (no DISPLAY, or one that does not
# answer), the program says so in one line on stderr and exits with status 1, instead of
# aborting; it touches nothing (no configuration file, no menu entries).
# Usage: no_display.sh QUILLARK [XSHOT XCLOSE]
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
cp "$1" "$work/bin/quillark"

for display in unset :93; do
  status=0
  if [ "$display" = unset ]; then
    env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 "$work/bin/quillark" \
      >"$work/out" 2>"$work/err" || status=$?
  else
    env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 DISPLAY="$display" "$work/bin/quillark" \
      >"$work/out" 2>"$work/err" || status=$?
  fi
  echo "DISPLAY $display: exit status $status, stderr:"
  cat "$work/err"
  [ "$status" -eq 1 ] || { echo "FAIL: exit status $status, not 1"; exit 1; }
  [ "$(wc -l <"$work/err")" -eq 1 ] || { echo "FAIL: not one line on stderr"; exit 1; }
  grep -q '显示' "$work/err" || { echo "FAIL: the line does not say what is missing"; exit 1; }
  [ "$(ls -A "$work/bin")" = quillark ] || { echo "FAIL: files were written"; exit 1; }
  [ -z "$(ls -A "$work/home")" ] || { echo "FAIL: the home was touched"; exit 1; }
done
