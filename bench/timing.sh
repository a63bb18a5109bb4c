# Timing helpers of the upload benchmarks, sourced by upload.sh and latency.sh: each upload
# is measured by a function NAME that prints its seconds, with clear_KIND and check_KIND
# (KIND: the part of NAME after its first "_") around it; the peers take turns over the rounds.

declare -A times
measure() {  # name: clears the target, uploads, checks and keeps the seconds
  local name=$1 kind=${1#*_} seconds
  kind=${kind%%_*}
  "clear_$kind"
  seconds=$("$name") || { echo "$0: $name failed" >&2; exit 1; }
  "check_$kind" "$name"
  times[$name]+="$seconds "
  printf '  %-14s %10.3f s\n' "$name" "$seconds"
}
# Runs the peers RUNS times, each round starting with the next one (two peers swap their
# order every round), after one warm-up round whose times are dropped.
compare() {
  local peers=("$@") count=$# run i
  for run in $(seq 0 "$runs"); do
    echo "round $run$([ "$run" = 0 ] && echo ' (warm-up, not counted)')"
    for i in $(seq 0 $((count - 1))); do
      measure "${peers[$(((run + 1 + i) % count))]}"
    done
    if [ "$run" = 0 ]; then
      for i in "${peers[@]}"; do times[$i]=; done
    fi
  done
}
# Quantile P (0.5: the median) of the numbers on standard input, one per line, interpolated
# between neighbours.
quantile() { sort -g | awk -v p="$1" '{ v[NR] = $1 }
  END { i = 1 + (NR - 1) * p; j = int(i); print v[j] + (i - j) * (v[j + 1] - v[j]) }'; }
median() { quantile 0.5; }
series() { tr ' ' '\n' <<<"${times[$1]}" | grep .; }
# The rounds' own ratios, first / second: each round's pair shared the machine's mood, so
# their median holds steadier than the ratio of medians when the load changes. Prints the
# median and the quartiles.
round_ratios() {
  local ratios
  ratios=$(paste <(series "$1") <(series "$2") | awk '{ print $1 / $2 }')
  printf '%.3f (quartiles %.3f to %.3f)' "$(median <<<"$ratios")" \
    "$(quantile 0.25 <<<"$ratios")" "$(quantile 0.75 <<<"$ratios")"
}
