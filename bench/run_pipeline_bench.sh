#!/usr/bin/env bash
# Whole-run benchmark of road2trk.
#
# 1. Builds road2trk (Release) in build/ unless ROAD2TRK_BIN names another
#    executable.
# 2. Generates a large road-map tree with tools/make_road_tree.py and converts
#    it several times, answering 1 (unnamed roads are written too), each run
#    after removing the track files of the previous one, at each thread count
#    of BENCH_THREADS in turn. Prints the vertices, arcs, and for each thread
#    count the median wall time, vertices per second, the speed-up over the
#    first count and the peak resident memory.
# 3. Linearity: converts a tree whose arcs all belong to one road name, and
#    one with twice the arcs, and prints the ratio of the two times. Every arc
#    appends to the same track file; the ratio is about 2 when appending costs
#    the same however long the file has grown, and far more when every append
#    reads the file again from its beginning.
#
# Settings, from the environment (defaults in brackets):
#   ROAD2TRK_BIN             the converter [build/road2trk, built here]
#   BENCH_FOLDERS [2]  BENCH_SUBFOLDERS [100] (per folder)
#   BENCH_ARCS [200000]  BENCH_VERTICES [5000000]
#   BENCH_NAMES [2000]  BENCH_UNNAMED [0.2]  BENCH_SEED [1]
#   BENCH_ROAD_NAMES [mixed] the script of the road names: mixed, ascii or
#                            japanese (the tree is otherwise the same)
#   BENCH_RUNS [3]           runs per tree and thread count; medians reported
#   BENCH_THREADS ["1 2 4 all"]  ROAD2TRK_THREADS of the large tree's runs,
#                            alternating in every round ("all": the cores)
#   BENCH_TIMEOUT [1800]     seconds allowed for one run, 0 for no limit
#   LINEAR_ARCS [20000]      arcs of the smaller one-road tree
#   LINEAR_SUBFOLDERS [20]   sub-folders of each one-road tree (one folder)
#   LINEAR_VERTICES_PER_ARC [10]
# The trees are made under $TMPDIR (or /tmp) and removed at the end; the
# large one takes about 140 MB and its track files about 170 MB more.
#
# Wall time and peak memory come from /usr/bin/time -v where it exists, else
# from a small Python wrapper (time.perf_counter and getrusage of the child).
set -euo pipefail
export LC_ALL=C  # a '.' decimal point in every number below

repo=$(cd "$(dirname "$0")/.." && pwd)
generator=$repo/tools/make_road_tree.py

folders=${BENCH_FOLDERS:-2}
subfolders=${BENCH_SUBFOLDERS:-100}
arcs=${BENCH_ARCS:-200000}
vertices=${BENCH_VERTICES:-5000000}
names=${BENCH_NAMES:-2000}
road_names=${BENCH_ROAD_NAMES:-mixed}
unnamed=${BENCH_UNNAMED:-0.2}
seed=${BENCH_SEED:-1}
runs=${BENCH_RUNS:-3}
threads_list=${BENCH_THREADS:-1 2 4 all}
timeout_s=${BENCH_TIMEOUT:-1800}
linear_arcs=${LINEAR_ARCS:-20000}
linear_subfolders=${LINEAR_SUBFOLDERS:-20}
linear_vpa=${LINEAR_VERTICES_PER_ARC:-10}

work=$(mktemp -d "${TMPDIR:-/tmp}/road2trk-bench.XXXXXX")
cleanup() { rm -rf -- "$work"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The converter: a path given relative to the caller's folder is made
# absolute, as the runs take place in the tree's folder.
if [[ -n "${ROAD2TRK_BIN:-}" ]]; then
  bin=$ROAD2TRK_BIN
  [[ "$bin" == */* && "$bin" != /* ]] && bin=$PWD/$bin
else
  echo "Building road2trk (Release) in build/ ..."
  if ! (cd "$repo" &&
        cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
        cmake --build build -j "$(nproc)" --target road2trk) >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "run_pipeline_bench: the build failed" >&2
    exit 1
  fi
  bin=$repo/build/road2trk
fi

# The start-up answer, read from a file rather than a pipe: a converter that
# does not read it cannot fail the run with a broken pipe.
printf '1\n' >"$work/answer"

gnu_time=false
if [[ -x /usr/bin/time ]] && /usr/bin/time -v -o /dev/null true 2>/dev/null
then
  gnu_time=true
fi

# RunOnce TREE: converts TREE once, in a clean state. Sets run_wall (seconds)
# and run_rss (KiB); ends the script if the converter fails or times out.
run_wall=0
run_rss=0
run_threads=""
RunOnce() {
  local tree=$1 status=0
  # ROAD2TRK_THREADS for this run (the converter's default when empty).
  local threads_env=()
  if [[ -n "$run_threads" ]]; then
    threads_env=("ROAD2TRK_THREADS=$run_threads")
    export ROAD2TRK_THREADS=$run_threads
  else
    unset ROAD2TRK_THREADS
  fi
  local err=$work/stderr.txt
  find "$tree" -maxdepth 1 -type f -name '*.trk' -delete
  if $gnu_time; then
    local limit=()
    if ((timeout_s > 0)) && command -v timeout >/dev/null; then
      limit=(timeout "$timeout_s")
    fi
    local start=$EPOCHREALTIME
    (cd "$tree" && /usr/bin/time -v -o "$work/time.txt" \
       "${limit[@]}" env "${threads_env[@]}" "$bin" <"$work/answer" \
       >/dev/null 2>"$err") || status=$?
    local end=$EPOCHREALTIME
    run_wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    # Max RSS of the waited-for child covers the process timeout started.
    run_rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' \
                "$work/time.txt")
  else
    local result
    result=$(python3 - "$tree" "$work/answer" "$err" "$timeout_s" "$bin" <<'PY'
import resource, subprocess, sys, time
tree, answerName, errName, limit, *command = sys.argv[1:]
with open(answerName, "rb") as answer, open(errName, "wb") as err:
    start = time.perf_counter()
    try:
        status = subprocess.run(command, cwd=tree, stdin=answer,
                                stdout=subprocess.DEVNULL, stderr=err,
                                timeout=float(limit) or None).returncode
    except subprocess.TimeoutExpired:
        status = 124  # as timeout(1) reports it
    wall = time.perf_counter() - start
# ru_maxrss is in KiB on Linux.
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"{wall:.6f} {peak} {status}")
PY
)
    read -r run_wall run_rss status <<<"$result"
  fi
  if ((status == 124)); then
    echo "run_pipeline_bench: no result within ${timeout_s} s in $tree" >&2
    exit 1
  elif ((status != 0)); then
    echo "run_pipeline_bench: road2trk ended with status $status in $tree:" >&2
    head -n 20 "$err" >&2
    exit 1
  fi
}

# RunSeries TREE: BENCH_RUNS runs. Sets series_times (each run's seconds),
# series_median (seconds) and series_rss (largest peak, KiB); warns when the
# runs wrote no track file.
series_times=""
series_median=0
series_rss=0
RunSeries() {
  local tree=$1 times=() i
  series_rss=0
  for ((i = 1; i <= runs; i++)); do
    RunOnce "$tree"
    times+=("$run_wall")
    if ((run_rss > series_rss)); then series_rss=$run_rss; fi
  done
  series_times=$(printf '%.3f ' "${times[@]}")
  series_median=$(printf '%s\n' "${times[@]}" | sort -g |
    awk '{ t[NR] = $1 }
         END { if (NR % 2) print t[(NR + 1) / 2];
               else printf "%.6f\n", (t[NR / 2] + t[NR / 2 + 1]) / 2 }')
  local tracks
  tracks=$(find "$tree" -maxdepth 1 -type f -name '*.trk' | wc -l)
  if ((tracks == 0)); then
    echo "  warning: the run wrote no track file"
  fi
}

# MakeTree DIR ARGS...: runs the generator quietly; prints its time.
MakeTree() {
  local dir=$1
  shift
  local start=$EPOCHREALTIME
  python3 "$generator" --out "$dir" "$@" >"$work/generator.txt"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}

echo "road2trk whole-run benchmark"
echo "  converter:          $bin"
echo "  timing:             $($gnu_time && echo '/usr/bin/time -v' ||
                              echo 'python3 wrapper')"

big=$work/big
seconds=$(MakeTree "$big" --folders "$folders" --subfolders "$subfolders" \
  --arcs "$arcs" --vertices "$vertices" --names "$names" \
  --unnamed "$unnamed" --seed "$seed" --road-names "$road_names")
echo "  tree:               $folders folders x $subfolders sub-folders," \
     "$names road names ($road_names), $unnamed of the arcs unnamed" \
     "(generated in $seconds s, $(du -sm "$big" | cut -f1) MiB)"
echo "  vertices:           $vertices"
echo "  arcs:               $arcs"
echo "  runs:               $runs per thread count, answer 1 (unnamed roads written)"
# The thread counts, run in turn in every round so that the machine's load
# falls on each alike.
settings=()
for t in $threads_list; do
  [[ "$t" == all ]] && t=$(nproc)
  [[ " ${settings[*]} " == *" $t "* ]] || settings+=("$t")
done
declare -A sweep_times sweep_rss
for ((round = 1; round <= runs; round++)); do
  for t in "${settings[@]}"; do
    run_threads=$t
    RunOnce "$big"
    sweep_times[$t]+="$run_wall "
    if ((run_rss > ${sweep_rss[$t]:-0})); then sweep_rss[$t]=$run_rss; fi
  done
done
run_threads=""
tracks=$(find "$big" -maxdepth 1 -type f -name '*.trk' | wc -l)
echo "  track files:        $tracks ($(du -cm "$big"/*.trk 2>/dev/null |
                                         tail -n 1 | cut -f1) MiB)"
first_median=""
for t in "${settings[@]}"; do
  median=$(printf '%s\n' ${sweep_times[$t]} | sort -g |
    awk '{ t[NR] = $1 }
         END { if (NR % 2) print t[(NR + 1) / 2];
               else printf "%.6f\n", (t[NR / 2] + t[NR / 2 + 1]) / 2 }')
  [[ -n "$first_median" ]] || first_median=$median
  awk -v n="$t" -v t="$median" -v v="$vertices" -v r="${sweep_rss[$t]}" \
      -v f="$first_median" -v all="${sweep_times[$t]}" 'BEGIN {
    printf "  %2d threads:  median %.3f s  %10.0f vertices/s  x%.2f" \
           "  peak RSS %.1f MiB  (runs: %s)\n", n, t, v / t, f / t, r / 1024, all
  }'
done
find "$big" -maxdepth 1 -type f -name '*.trk' -delete

echo
echo "Linearity: all arcs of one road name, $linear_vpa vertices per arc," \
     "1 folder x $linear_subfolders sub-folders"
medians=()
for n in "$linear_arcs" $((2 * linear_arcs)); do
  tree=$work/one-road-$n
  MakeTree "$tree" --folders 1 --subfolders "$linear_subfolders" \
    --arcs "$n" --vertices $((n * linear_vpa)) --names 1 --unnamed 0 \
    --seed "$seed" >/dev/null
  RunSeries "$tree"
  printf '  %-20s%s-> median %.3f s\n' "$n arcs:" "$series_times" \
    "$series_median"
  medians+=("$series_median")
  rm -rf -- "$tree"
done
ratio=$(awk -v a="${medians[0]}" -v b="${medians[1]}" \
  'BEGIN { if (a > 0) printf "%.2f", b / a; else print "n/a" }')
echo "  time ratio 2x/1x:   $ratio (about 2 when appending is linear)"
