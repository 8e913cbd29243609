#!/usr/bin/env bash
# Side-by-side whole runs: converts each given tree with its converter in
# turn, ROUNDS rounds, alternating, so that a noisy machine's load falls on
# every configuration alike. Answers 1 (unnamed roads written), or
# BENCH_ANSWER; the track files of a run (and its run log) are removed before
# the next. Prints each configuration's wall times, their median, and the
# medians of wall time and of CPU time (user + system, less disturbed by
# other processes) relative to the first configuration.
#
#   bench/compare_runs.sh ROUNDS LABEL=CONVERTER:TREE ...
#
# Example: the converter of two commits on one tree, and one converter on
# trees that differ only in the script of their road names:
#   python3 tools/make_road_tree.py --out /tmp/ascii --road-names ascii ...
#   bench/compare_runs.sh 7 old=old/road2trk:/tmp/ascii new=build/road2trk:/tmp/ascii
set -euo pipefail
export LC_ALL=C  # a '.' decimal point; the console's bytes as they are

rounds=$1
shift
labels=() bins=() trees=()
for spec in "$@"; do
  labels+=("${spec%%=*}")
  rest=${spec#*=}
  bin=${rest%%:*}
  [[ "$bin" == /* ]] || bin=$PWD/$bin
  bins+=("$bin")
  trees+=("${rest#*:}")
done
answer=$(mktemp)
printf '%s\n' "${BENCH_ANSWER:-1}" >"$answer"

timing=$(mktemp)
trap 'rm -f "$answer" "$timing"' EXIT
declare -A walls cpus
TIMEFORMAT='%R %U %S'
for ((round = 1; round <= rounds; round++)); do
  for i in "${!labels[@]}"; do
    tree=${trees[$i]}
    find "$tree" -maxdepth 1 -type f \( -name '*.trk' -o -name road2trk-runs.txt \) -delete
    status=0
    { time (cd "$tree" && "${bins[$i]}" <"$answer" >/dev/null 2>&1); } \
      2>"$timing" || status=$?
    if ((status != 0)); then
      echo "compare_runs: ${labels[$i]} ended with $status in $tree" >&2
      exit 1
    fi
    read -r real user sys <"$timing"
    walls[$i]+="$real "
    cpus[$i]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }') "
  done
done

Median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ t[NR] = $1 } END { if (NR % 2) print t[(NR + 1) / 2];
                              else printf "%.3f\n", (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}
firstWall="" firstCpu=""
for i in "${!labels[@]}"; do
  wall=$(Median ${walls[$i]})
  cpu=$(Median ${cpus[$i]})
  [[ -n "$firstWall" ]] || { firstWall=$wall; firstCpu=$cpu; }
  awk -v l="${labels[$i]}" -v t="${walls[$i]}" -v w="$wall" -v c="$cpu" \
    -v fw="$firstWall" -v fc="$firstCpu" 'BEGIN {
      printf "%-13s wall median %.3f s (x%.3f)  cpu median %.3f s (x%.3f)  wall: %s\n",
             l, w, w / fw, c, c / fc, t }'
done
