#!/usr/bin/env bash
# CI: builds the fuzz targets with clang (which, with the libclang-rt
# package, must be installed already) and runs each for about a minute on a
# copy of its seed corpus with the dictionary. Fails when a target finds a
# crash, a sanitizer report, a leak or a timeout; the failing input is kept
# in build-fuzz/ci-artifacts/<target>/.
#   bash fuzz/run-ci.sh            (FUZZ_SECONDS=n for another length)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"
targets=(free_form road_attributes arc_track track_export whole_run)
# A use of a returned function's stack is reported too; UBSan reports show
# their stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallel jobs (default: one per
# core).
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DROAD2TRK_FUZZ=ON \
  -DROAD2TRK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for what in "${targets[@]}"; do
  cp -r "$here/corpus/$what" "$work/corpus-$what"
  artifacts="$build/ci-artifacts/$what"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  log="$work/$what.log"
  # -close_fd_mask=3: the targets' own output (diagnostics, the console)
  # is dropped; libFuzzer's and the sanitizers' reports are kept. The outer
  # timeout only guards against a fuzzer that does not stop by itself.
  if timeout -s KILL $((seconds + 300)) "$build/fuzz/fuzz_$what" \
    "$work/corpus-$what" -dict="$here/road2trk.dict" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    >"$log" 2>&1; then
    echo "fuzz_$what: ok, $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  else
    failed=1
    echo "fuzz_$what: FAILED (inputs kept in $artifacts)"
    grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" | tail -n 80
  fi
done
exit "$failed"
