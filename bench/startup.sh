#!/usr/bin/env bash
# Start-up benchmark: Quillark from its spawn to its first painted window, side by side with a
# bare Qt dialog, in a private X server, with a usable configuration beside the program (the
# compact window, no welcome box) and a private home for the menu entries it writes.
#   bench/startup.sh [BUILD-DIR] [RUNS]      defaults: build-release, 30
# The build needs the targets quillark, quillark_startup_probe and quillark_startup_bare.
set -euo pipefail

build=$(realpath "${1:-$(dirname "$0")/../build-release}")
runs=${2:-30}
for tool in app/quillark bench/quillark_startup_probe bench/quillark_startup_bare; do
  [ -x "$build/$tool" ] || { echo "startup.sh: no $build/$tool; build it first" >&2; exit 1; }
done

# A private home and X server (-br: a window shows nothing but black until it paints itself),
# as the whole-program tests have them; the X server's log goes to $ARTIFACTS.
source "$(dirname "$0")/../tests/e2e/lib.sh"
ARTIFACTS=${TMPDIR:-/tmp}/quillark-startup-logs
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
private_workspace
export LANG=C.UTF-8 LC_ALL=C.UTF-8

QUILLARK=$build/app/quillark
install_program "$WORK/app"
expected_config >"$WORK/app/$CONFIG_NAME"

echo "start-up to the first painted window, $runs runs each, $(nproc) CPUs," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/quillark_startup_probe" "$runs" "$WORK/app/quillark" \
  "$build/bench/quillark_startup_bare"
