#!/usr/bin/env bash
# Upload benchmark: Quillark's upload steps (quillark_upload_probe) side by side with curl for
# one 1 GiB file and with lftp's reverse mirror for 2,000 files of 4 KiB in 40 folders, against
# vsftpd on 127.0.0.1:21 in a private network namespace, everything on /dev/shm. The peers
# take turns (the order flips every round) after one uncounted warm-up round; then each
# upload runs once more against a server that logs every command, to count them.
#   bench/upload.sh [BUILD-DIR] [RUNS] [tls]      defaults: build-release, 11, plain FTP
# With "tls", vsftpd offers TLS with a certificate of a private CA made here (SSL_CERT_FILE
# for the probe, --cacert for curl, which then runs with --ssl-reqd), and only the file is
# compared.
# The build needs the target quillark_upload_probe; runs as root (a network namespace).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build-release}")
runs=${2:-11}
mode=${3:-plain}
probe=$build/bench/quillark_upload_probe
[ -x "$probe" ] || { echo "upload.sh: no $probe; build it first" >&2; exit 1; }
for tool in curl lftp vsftpd /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "upload.sh: $tool is missing" >&2; exit 1; }
done

# Port 21 on a loopback of our own: run again inside a private network namespace.
if [ "${QUILLARK_UPLOAD_BENCH_NETNS:-}" != 1 ]; then
  export QUILLARK_UPLOAD_BENCH_NETNS=1
  exec "$here/../tests/support/in_netns.sh" "$BASH" "$0" "$build" "$runs" "$mode"
fi

. "$here/workspace.sh" upload

big=$work/src/big.bin
big_bytes=$((1024 * 1024 * 1024))
tree=$work/src/tree
folders=40
files_per_folder=50
file_bytes=4096
files=$((folders * files_per_folder))

echo "preparing: 1 GiB file, $files files of $file_bytes bytes in $folders folders, on /dev/shm"
mkdir -p "$tree"
head -c "$big_bytes" /dev/urandom >"$big"
for d in $(seq -w 1 "$folders"); do
  mkdir "$tree/d$d"
  head -c $((files_per_folder * file_bytes)) /dev/urandom |
    split -b "$file_bytes" -d -a 2 --additional-suffix=.bin - "$tree/d$d/f"
done

# TLS: a private CA and a server certificate for 127.0.0.1 it signs.
tls_server=()
curl_tls=()
if [ "$mode" = tls ]; then
  tls=$work/tls
  mkdir -p "$tls"
  ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${ec[@]}" -days 2 -subj /CN=bench-ca -keyout "$tls/ca.key" \
    -out "$tls/ca.pem" 2>/dev/null
  openssl req "${ec[@]}" -subj /CN=127.0.0.1 -keyout "$tls/server.key" -out "$tls/server.csr" \
    2>/dev/null
  echo "subjectAltName=IP:127.0.0.1" >"$tls/ext"
  openssl x509 -req -days 2 -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" \
    -CAcreateserial -extfile "$tls/ext" -out "$tls/server.pem" 2>/dev/null
  tls_server=(--tls-cert "$tls/server.pem" --tls-key "$tls/server.key")
  curl_tls=(--ssl-reqd --cacert "$tls/ca.pem")
  export SSL_CERT_FILE=$tls/ca.pem
fi

root=$work/server/root  # the anonymous login folder; uploads go to pub/
start_server() {  # extra arguments of ftp_server.py
  rm -rf "$work/server"
  mkdir -p "$root"
  /usr/bin/python3 "$here/../tests/support/ftp_server.py" --server vsftpd --root "$root" \
    --ready-file "$work/server/ready" "${tls_server[@]}" "$@" &
  server=$!
  for _ in $(seq 200); do
    [ -e "$work/server/ready" ] && return 0
    sleep 0.05
  done
  echo "upload.sh: vsftpd did not start" >&2
  exit 1
}

# Each timing prints the seconds of the upload itself (no program start or exit):
# the probe times its upload steps; curl reports time_total; lftp's shell escapes print the
# clock before the connection opens and after the mirror ends.
quillark_file() { "$probe" file "$big" | sed -n 's/^seconds //p'; }
curl_file() {
  curl -sS "${curl_tls[@]}" --user anonymous: -T "$big" ftp://127.0.0.1/pub/ \
    -w '%{time_total}\n' -o /dev/null
}
quillark_tree() { "$probe" folder "$tree" | sed -n 's/^seconds //p'; }
# One connection, one transfer at a time; no permissions (SITE CHMOD) or times (SITE UTIME)
# set on each file and no TLS attempt, as the probe does none of it; no local transfer log.
lftp_settings="set cmd:fail-exit yes; set net:connection-limit 1;
  set mirror:parallel-transfer-count 1; set mirror:parallel-directories no;
  set ftp:use-site-utime no; set ftp:use-site-utime2 no; set ftp:ssl-allow no;
  set xfer:log no"
lftp_tree() {
  # A shell escape takes the rest of its line: the clock readings end their lines.
  lftp -c "$lftp_settings
    !date +%s.%N
    open -u anonymous, ftp://127.0.0.1; mirror -R --parallel=1 --no-perms $tree pub/tree
    !date +%s.%N" |
    awk 'NR == 1 { start = $1 } END { printf "%.6f\n", $1 - start }'
}

clear_file() { rm -f "$root/pub/big.bin"; }
check_file() {
  [ "$(stat -c %s "$root/pub/big.bin" 2>/dev/null)" = "$big_bytes" ] ||
    { echo "upload.sh: $1 did not deliver the whole file" >&2; exit 1; }
}
clear_tree() { rm -rf "$root/pub/tree"; }
check_tree() {
  local count bytes
  count=$(find "$root/pub/tree" -type f 2>/dev/null | wc -l)
  bytes=$(find "$root/pub/tree" -type f -printf '%s\n' 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
  [ "$count" = "$files" ] && [ "$bytes" = $((files * file_bytes)) ] ||
    { echo "upload.sh: $1 delivered $count files, $bytes bytes" >&2; exit 1; }
}

. "$here/timing.sh"

echo "vsftpd $(dpkg-query -W -f '${Version}' vsftpd), curl $(curl --version | awk 'NR == 1 { print $2 }')," \
  "lftp $(lftp --version | awk 'NR == 1 { print $4 }'), $(nproc) CPUs," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
start_server
compare quillark_file curl_file
[ "$mode" = tls ] || compare quillark_tree lftp_tree
stop_server

# The commands each upload sends, from vsftpd's protocol log: the verbs with their counts
# (SITE with its subcommand), the total and, for the tree, the total per file; and the
# control connections it opened.
start_server --protocol-log "$work/server.log"
count_commands() {  # name [files]: with files, the total per file too
  : >"$work/server.log"
  "clear_${1#*_}"
  "$1" >/dev/null
  sed -n 's/.*FTP command: Client "[^"]*", "\(SITE [A-Za-z0-9]*\|[A-Za-z]*\).*/\1/p' \
    "$work/server.log" | sort | uniq -c |
    awk -v files="${2:-}" '{ n = $1; $1 = ""; list = list sep substr($0, 2) " " n; sep = ", " }
      { total += n }
      END { printf "%d commands%s: %s", total,
              files ? sprintf(" (%.2f per file)", total / files) : "", list }'
  echo "; $(grep -c 'CONNECT: Client' "$work/server.log") control connection(s)"
}
echo
echo "commands received by vsftpd"
for name in quillark_file curl_file; do
  printf '  %-14s %s\n' "$name" "$(count_commands "$name")"
done
if [ "$mode" != tls ]; then
  for name in quillark_tree lftp_tree; do
    printf '  %-14s %s\n' "$name" "$(count_commands "$name" "$files")"
  done
fi
stop_server

echo
echo "medians of $runs rounds"
qf=$(series quillark_file | median)
cf=$(series curl_file | median)
awk -v q="$qf" -v c="$cf" -v b="$big_bytes" -v r="$(round_ratios curl_file quillark_file)" 'BEGIN {
  printf "  1 GiB file:  quillark %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s)\n", q, b / q / 1e6,
    c, b / c / 1e6
  printf "               quillark / curl throughput: %.3f of the medians; by round %s\n", c / q, r }'
[ "$mode" = tls ] && exit 0
qt=$(series quillark_tree | median)
lt=$(series lftp_tree | median)
awk -v q="$qt" -v l="$lt" -v r="$(round_ratios quillark_tree lftp_tree)" 'BEGIN {
  printf "  2,000 files: quillark %.3f s, lftp %.3f s\n", q, l
  printf "               quillark / lftp time: %.3f of the medians; by round %s\n", q / l, r }'
