#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` installs the program as P/bin/quillark, and nothing else,
# under a prefix whose name holds a blank and Chinese; the installed program is the one built
# and starts (without a display it says so and exits 1, touching nothing).
# Usage: install_prefix.sh QUILLARK XSHOT XCLOSE BUILD-DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/安装 目录"
mkdir -p "$work/home"

cmake --install "$4" --prefix "$prefix" >"$work/install.log"
installed=$(cd "$prefix" && find . -mindepth 1 | sort)
[ "$installed" = $'./bin\n./bin/quillark' ] || { echo "FAIL: installed: $installed"; exit 1; }
[ -x "$prefix/bin/quillark" ] || { echo "FAIL: not executable"; exit 1; }
cmp -s "$1" "$prefix/bin/quillark" || { echo "FAIL: not the program built"; exit 1; }

status=0
env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 "$prefix/bin/quillark" 2>"$work/err" ||
  status=$?
[ "$status" -eq 1 ] && grep -q '显示' "$work/err" ||
  { echo "FAIL: the installed program did not start (status $status): $(cat "$work/err")"; exit 1; }
[ "$(ls -A "$prefix/bin")" = quillark ] || { echo "FAIL: files were written beside it"; exit 1; }
echo "installed as $prefix/bin/quillark"
