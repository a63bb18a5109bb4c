#!/usr/bin/env bash
# Parse time per MB and peak memory per text byte of CXmlDoc on the texts of
# quillark_parse_scaling, at 0.1, 0.2, 0.4, 0.8 and 1.6 MB, one process per case and size.
# Linear work keeps the time per MB flat while the size doubles. Prints two Markdown tables.
#   bench/parse_scaling.sh [build folder, default build-release] [repetitions, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build-release}/bench/quillark_parse_scaling
repetitions=${2:-5}
[ -x "$tool" ] || { echo "parse_scaling.sh: $tool not built" >&2; exit 1; }

cases=(gt_text_65001 gt_text_936 long_names_one_end_tag long_names_many_end_tags
       short_names_many_end_tags)
sizes=(100000 200000 400000 800000 1600000)
results=$(for c in "${cases[@]}"; do
  for s in "${sizes[@]}"; do "$tool" "$c" "$s" "$repetitions"; done
done)

# $1: the title; $2: an awk expression of bytes, ms (the median) and kib.
table() {
  echo
  echo "$1"
  echo
  echo "| case | 0.1 MB | 0.2 MB | 0.4 MB | 0.8 MB | 1.6 MB |"
  echo "|---|---|---|---|---|---|"
  awk -v n=${#sizes[@]} "{
    bytes = \$2; ms = \$3; kib = \$5
    if (\$1 != name) { if (name != \"\") print row \" |\"; name = \$1; row = \"| \`\" name \"\`\" }
    row = row sprintf(\" | %s\", $2)
  } END { print row \" |\" }" <<< "$results"
}

table "Median CPU time per MB (ms), of $repetitions parses:" \
  'sprintf("%.2f", ms / (bytes / 1e6))'
table "Peak memory the first parse added, per byte of text:" \
  'sprintf("%.2f", kib * 1024 / bytes)'
echo
echo "Raw: case, bytes, median ms, fastest ms, peak KiB"
echo '```'
echo "$results"
echo '```'
