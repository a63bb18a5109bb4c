#!/usr/bin/env bash
# Peak memory of each parser on the 50 MiB rows document, one process per parser so that no
# parser inherits another's heap. Prints a Markdown table; CXmlDoc is the reference row.
#   bench/xml_memory.sh [build folder, default build-release]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build-release}/bench/quillark_xml_memory
[ -x "$tool" ] || { echo "xml_memory.sh: $tool not built" >&2; exit 1; }

parsers=(CXmlDoc_SetText pugixml_load_buffer pugixml_load_buffer_minimal tinyxml2_Parse
         libxml2_xmlReadMemory)
ours=
for p in "${parsers[@]}"; do
  if ! read -r name bytes elements peak held < <("$tool" "$p"); then
    echo "| \`$p\` | refused or failed | | |"
    continue
  fi
  if [ -z "$ours" ]; then
    ours=$peak
    echo "Document: $bytes bytes, $elements elements."
    echo
    echo "| parser | peak added by the parse | held by the document | CXmlDoc peak / this peak |"
    echo "|---|---|---|---|"
  fi
  awk -v n="$name" -v p="$peak" -v h="$held" -v o="$ours" -v b="$bytes" 'BEGIN {
    printf "| `%s` | %.1f MiB (%.2f x text) | %.1f MiB | %.2f |\n", n, p / 1024, p * 1024 / b, h / 1024, o / p
  }'
done
