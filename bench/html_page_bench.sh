#!/usr/bin/env bash
# Benchmark of trkexport's map page (--to html).
#
# For a converted tree of about 1 million vertices and one of about 5
# million (made by tools/make_road_tree.py as run_pipeline_bench.sh makes
# its tree, and converted by road2trk answering 1), prints:
#   - the export's wall time and the page's size;
#   - the vertices on the page (the 5-million page is thinned to at most 2
#     million) and the page's bytes per vertex on it, of the whole page and
#     of the roads' data alone;
#   - the wall time of a headless chromium run that loads the page from
#     disk and dumps its DOM once the page has set its ready mark, and the
#     mark itself (the roads drawn; the number of track files).
#
# Settings, from the environment (defaults in brackets):
#   ROAD2TRK_BIN, TRKEXPORT_BIN  the programs [build/road2trk, build/trkexport,
#                                built here in Release]
#   BENCH_SIZES ["1000000 5000000"]  vertices of each tree
#   BENCH_ARCS_PER_VERTEX [0.04]     arcs per vertex (25 vertices an arc)
#   BENCH_RUNS [3]                   browser runs per page; median reported
#   BENCH_CHROMIUM [chromium]
# The trees are made under $TMPDIR (or /tmp) and removed at the end.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
sizes=${BENCH_SIZES:-1000000 5000000}
arcs_per_vertex=${BENCH_ARCS_PER_VERTEX:-0.04}
runs=${BENCH_RUNS:-3}
chromium=${BENCH_CHROMIUM:-chromium}

work=$(mktemp -d "${TMPDIR:-/tmp}/road2trk-html-bench.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

if [[ -n "${ROAD2TRK_BIN:-}" && -n "${TRKEXPORT_BIN:-}" ]]; then
  road2trk=$(cd "$(dirname "$ROAD2TRK_BIN")" && pwd)/$(basename "$ROAD2TRK_BIN")
  trkexport=$(cd "$(dirname "$TRKEXPORT_BIN")" && pwd)/$(basename "$TRKEXPORT_BIN")
else
  echo "Building road2trk and trkexport (Release) in build/ ..."
  (cd "$repo" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
     cmake --build build -j4 --target road2trk trkexport >/dev/null)
  road2trk=$repo/build/road2trk
  trkexport=$repo/build/trkexport
fi
command -v "$chromium" >/dev/null || {
  echo "html_page_bench: $chromium is missing (Debian package chromium)" >&2
  exit 1
}

Seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

printf '1\n' >"$work/answer"
echo "trkexport map page benchmark ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
for vertices in $sizes; do
  arcs=$(awk -v v="$vertices" -v r="$arcs_per_vertex" 'BEGIN { printf "%d", v * r }')
  tree=$work/tree-$vertices
  python3 "$repo/tools/make_road_tree.py" --out "$tree" --folders 2 \
    --subfolders 100 --arcs "$arcs" --vertices "$vertices" --names 2000 \
    --unnamed 0.2 --seed 1 >/dev/null
  (cd "$tree" && "$road2trk" <"$work/answer" >/dev/null)
  files=$(find "$tree" -maxdepth 1 -name '*.trk' | wc -l)
  page=$work/page-$vertices.html
  start=$EPOCHREALTIME
  "$trkexport" --to html -o "$page" "$tree"
  export_s=$(Seconds "$start" "$EPOCHREALTIME")
  # What the page holds, from its own data.
  read -r bytes kept tolerance data <<<"$(python3 - "$page" <<'PY'
import json, re, sys
html = open(sys.argv[1], "rb").read()
config = json.loads(re.search(rb'id="road2trk-config">(.*?)</script>', html).group(1))
data = sum(len(m) for m in re.findall(
    rb'class="road2trk-roads">(.*?)</script>', html, re.S))
tolerance = config["tolerance"]
print(len(html), config["kept"], "none" if tolerance is None else "%.2fm" % tolerance, data)
PY
)"
  times=()
  mark=""
  for ((run = 0; run < runs; ++run)); do
    profile=$work/profile
    rm -rf "$profile"
    start=$EPOCHREALTIME
    "$chromium" --headless --no-sandbox --disable-dev-shm-usage --disable-gpu \
      --no-first-run --user-data-dir="$profile" --window-size=1280,800 \
      --force-device-scale-factor=1 --host-resolver-rules="MAP * ~NOTFOUND" \
      --virtual-time-budget=1000 --dump-dom "file://$page#base=none" \
      2>/dev/null >"$work/dom.html"
    times+=("$(Seconds "$start" "$EPOCHREALTIME")")
    mark=$(grep -o '<body[^>]*data-roads="[0-9]*"' "$work/dom.html" |
           grep -o '[0-9]*"$' | tr -d '"' || true)
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  echo "tree of $vertices vertices, $arcs arcs, $files track files"
  echo "  export:            $export_s s, page $bytes bytes"
  echo "  on the page:       $kept vertices (thinning tolerance: $tolerance)"
  awk -v b="$bytes" -v d="$data" -v k="$kept" 'BEGIN {
    printf "  bytes per vertex:  %.2f (page), %.2f (roads data)\n", b / k, d / k }'
  echo "  headless chromium: ${times[*]} s (median $median s) to the DOM;" \
       "data-roads=\"${mark:-none}\" of $files"
done
