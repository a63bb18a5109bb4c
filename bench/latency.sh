#!/usr/bin/env bash
# Folder upload over a link with latency: Quillark's upload steps (quillark_upload_probe) side
# by side with lftp's reverse mirror on one connection and on four, for 2,000 files of 4 KiB
# in 40 folders, against a threaded pyftpdlib on 127.0.0.1:21 in a private network namespace
# that answers every command DELAY ms late (a round trip of DELAY ms to a hosted server).
# Everything is on /dev/shm; the peers take turns after one uncounted warm-up round.
#   bench/latency.sh [BUILD-DIR] [RUNS] [DELAY-MS] [FOLDERS] [FILES-PER-FOLDER]
#   defaults: build-release, 5, 20, 40, 50
# The build needs the target quillark_upload_probe; runs as root (a network namespace).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build-release}")
runs=${2:-5}
delay=${3:-20}
folders=${4:-40}
files_per_folder=${5:-50}
probe=$build/bench/quillark_upload_probe
[ -x "$probe" ] || { echo "latency.sh: no $probe; build it first" >&2; exit 1; }
for tool in lftp /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "latency.sh: $tool is missing" >&2; exit 1; }
done

if [ "${QUILLARK_LATENCY_BENCH_NETNS:-}" != 1 ]; then
  export QUILLARK_LATENCY_BENCH_NETNS=1
  exec "$here/../tests/support/in_netns.sh" "$BASH" "$0" "$build" "$runs" "$delay" "$folders" \
    "$files_per_folder"
fi

. "$here/workspace.sh" latency

tree=$work/src/tree
file_bytes=4096
files=$((folders * files_per_folder))
echo "preparing: $files files of $file_bytes bytes in $folders folders, on /dev/shm"
mkdir -p "$tree"
for d in $(seq -w 1 "$folders"); do
  mkdir "$tree/d$d"
  head -c $((files_per_folder * file_bytes)) /dev/urandom |
    split -b "$file_bytes" -d -a 3 --additional-suffix=.bin - "$tree/d$d/f"
done

root=$work/server/root  # the login folder of user "tester"; uploads go to pub/
mkdir -p "$root/pub"
/usr/bin/python3 "$here/../tests/support/ftp_server.py" --root "$root" \
  --ready-file "$work/server/ready" --reply-delay "$delay" &
server=$!
for _ in $(seq 200); do
  [ -e "$work/server/ready" ] && break
  sleep 0.05
done
[ -e "$work/server/ready" ] || { echo "latency.sh: the server did not start" >&2; exit 1; }

quillark_tree() { "$probe" folder "$tree" 127.0.0.1 tester secret pub | sed -n 's/^seconds //p'; }
# N connections; no permissions (SITE CHMOD) or times (SITE UTIME) set on each file and no TLS
# attempt, as the probe does none of it; no local transfer log.
lftp_mirror() {
  # A shell escape takes the rest of its line: the clock readings end their lines.
  lftp -c "set cmd:fail-exit yes; set net:connection-limit $1;
    set mirror:parallel-transfer-count $1; set ftp:use-site-utime no;
    set ftp:use-site-utime2 no; set ftp:ssl-allow no; set xfer:log no
    !date +%s.%N
    open -u tester,secret ftp://127.0.0.1; mirror -R --parallel=$1 --no-perms $tree pub/tree
    !date +%s.%N" |
    awk 'NR == 1 { start = $1 } END { printf "%.6f\n", $1 - start }'
}
lftp_tree_p1() { lftp_mirror 1; }
lftp_tree_p4() { lftp_mirror 4; }

clear_tree() { rm -rf "$root/pub/tree"; }
check_tree() {
  diff -r "$tree" "$root/pub/tree" >/dev/null ||
    { echo "latency.sh: $1 did not deliver the tree byte for byte" >&2; exit 1; }
}

. "$here/timing.sh"

echo "pyftpdlib $(/usr/bin/python3 -c 'import pyftpdlib; print(pyftpdlib.__ver__)'), replies" \
  "$delay ms late; lftp $(lftp --version | awk 'NR == 1 { print $4 }'), $(nproc) CPUs," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
compare quillark_tree lftp_tree_p1 lftp_tree_p4
stop_server

echo
echo "medians of $runs rounds, $files files"
for name in quillark_tree lftp_tree_p1 lftp_tree_p4; do
  printf '  %-14s %10.3f s\n' "$name" "$(series "$name" | median)"
done
for peer in lftp_tree_p1 lftp_tree_p4; do
  printf '  quillark / %s time: %.3f of the medians; by round %s\n' "$peer" \
    "$(awk -v q="$(series quillark_tree | median)" -v l="$(series "$peer" | median)" \
      'BEGIN { print q / l }')" "$(round_ratios quillark_tree "$peer")"
done
