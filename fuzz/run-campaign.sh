#!/usr/bin/env bash
# A longer fuzzing campaign: every target at once, one core each, for
# MINUTES minutes. The corpora grow in build-fuzz/campaign/<target>/ (seeded
# from fuzz/corpus/<target>/ and kept for the next campaign); findings go to
# build-fuzz/campaign/artifacts/<target>/, logs to build-fuzz/campaign/logs/.
# Prints per target the executions, the time and the coverage reached
# (libFuzzer's cov: edges, ft: features).
#   bash fuzz/run-campaign.sh 20
set -euo pipefail
if [[ $# -ne 1 || ! "$1" =~ ^[0-9]+$ || "$1" -eq 0 ]]; then
  echo "usage: $0 MINUTES" >&2
  exit 2
fi
minutes="$1"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$root/build-fuzz"
campaign="$build/campaign"
targets=(free_form road_attributes arc_track track_export whole_run)
# A use of a returned function's stack is reported too; UBSan reports show
# their stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DROAD2TRK_FUZZ=ON \
  -DROAD2TRK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" \
  --target "${targets[@]/#/fuzz_}"

mkdir -p "$campaign/logs"
pids=()
for what in "${targets[@]}"; do
  mkdir -p "$campaign/$what" "$campaign/artifacts/$what"
  (
    start=$(date +%s)
    status=0
    timeout -s KILL $((minutes * 60 + 600)) "$build/fuzz/fuzz_$what" \
      "$campaign/$what" "$here/corpus/$what" -dict="$here/road2trk.dict" \
      -max_total_time=$((minutes * 60)) -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$campaign/artifacts/$what/" \
      >"$campaign/logs/$what.log" 2>&1 || status=$?
    echo "$status $(($(date +%s) - start))" >"$campaign/logs/$what.end"
  ) &
  pids+=($!)
done
wait "${pids[@]}"

failed=0
printf '%-22s %12s %8s %8s %8s %10s  %s\n' target executions seconds cov ft \
  corpus result
for what in "${targets[@]}"; do
  log="$campaign/logs/$what.log"
  read -r status seconds <"$campaign/logs/$what.end"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
  result=ok
  if [[ "$status" != 0 ]]; then
    result="FAILED, see $log"
    failed=1
  fi
  printf '%-22s %12s %8s %8s %8s %10s  %s\n' "fuzz_$what" "${runs:-?}" \
    "$seconds" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit "$failed"
