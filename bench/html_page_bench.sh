#!/usr/bin/env bash
# Benchmark of trkexport's map page (--to html).
#
# Pages: a blank page (the browser's own start), the bundled sample
# (converted by road2trk answering 0), and for each size a converted tree
# of that many vertices (made by tools/make_road_tree.py as
# run_pipeline_bench.sh makes its tree, converted answering 1; a page holds
# at most 2 million vertices, the 5-million tree's is thinned to them).
# For each page it prints the export's wall time, the page's size, the
# vertices on it and its bytes per vertex, and the wall time of a headless
# chromium run that loads the page from disk (no network) and dumps its DOM
# once the page has set its ready mark (data-roads, the roads drawn): the
# median of the rounds, and that median less the blank page's. Then, in
# one more run of each page with a probe script added, the time the page
# takes to answer the pointer coming onto a road and leaving it at the
# first view (finding the road, drawing the whole frame with the road
# raised, and again without), after one untimed pass that lets the page
# make its index: the longer of the two, in milliseconds. (A page that
# takes the pointer's events elsewhere than on the map's element shows
# next to nothing here.)
#
# With BENCH_BASELINE_TRKEXPORT (another build of trkexport, e.g. of an
# older commit) every page is also made by it, and each round loads the
# pages of both programs one after the other, so that a busy machine slows
# both alike; both medians are printed side by side.
#
# Settings, from the environment (defaults in brackets):
#   ROAD2TRK_BIN, TRKEXPORT_BIN  the programs [build/road2trk, build/trkexport,
#                                built here in Release]
#   BENCH_BASELINE_TRKEXPORT     [none] a second trkexport to compare with
#   BENCH_SIZES ["1000000 5000000"]  vertices of each tree
#   BENCH_ARCS_PER_VERTEX [0.04]     arcs per vertex (25 vertices an arc)
#   BENCH_RUNS [5]                   browser rounds; medians reported
#   BENCH_CHROMIUM [chromium]
# The trees are made under $TMPDIR (or /tmp) and removed at the end.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
sizes=${BENCH_SIZES:-1000000 5000000}
arcs_per_vertex=${BENCH_ARCS_PER_VERTEX:-0.04}
runs=${BENCH_RUNS:-5}
chromium=${BENCH_CHROMIUM:-chromium}

work=$(mktemp -d "${TMPDIR:-/tmp}/road2trk-html-bench.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

Absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
if [[ -n "${ROAD2TRK_BIN:-}" && -n "${TRKEXPORT_BIN:-}" ]]; then
  road2trk=$(Absolute "$ROAD2TRK_BIN")
  trkexport=$(Absolute "$TRKEXPORT_BIN")
else
  echo "Building road2trk and trkexport (Release) in build/ ..."
  (cd "$repo" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
     cmake --build build -j4 --target road2trk trkexport >/dev/null)
  road2trk=$repo/build/road2trk
  trkexport=$repo/build/trkexport
fi
programs=("$trkexport")
labels=(this)
if [[ -n "${BENCH_BASELINE_TRKEXPORT:-}" ]]; then
  programs+=("$(Absolute "$BENCH_BASELINE_TRKEXPORT")")
  labels+=(baseline)
fi
command -v "$chromium" >/dev/null || {
  echo "html_page_bench: $chromium is missing (Debian package chromium)" >&2
  exit 1
}

Seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
Median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "trkexport map page benchmark ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"

# The trees: "sample" and one per size.
names=(sample)
cp -R "$repo/examples/sample" "$work/tree-sample"
(cd "$work/tree-sample" && printf '0\n' | "$road2trk" >/dev/null)
for vertices in $sizes; do
  arcs=$(awk -v v="$vertices" -v r="$arcs_per_vertex" 'BEGIN { printf "%d", v * r }')
  tree=$work/tree-$vertices
  python3 "$repo/tools/make_road_tree.py" --out "$tree" --folders 2 \
    --subfolders 100 --arcs "$arcs" --vertices "$vertices" --names 2000 \
    --unnamed 0.2 --seed 1 >/dev/null
  (cd "$tree" && printf '1\n' | "$road2trk" >/dev/null)
  names+=("$vertices")
done

# The pages: blank, then each tree's by each program.
printf '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>blank</title></head><body data-roads="0"></body></html>\n' >"$work/page-blank.html"
pages=(blank)
declare -A about
for name in "${names[@]}"; do
  files=$(find "$work/tree-$name" -maxdepth 1 -name '*.trk' | wc -l)
  for p in "${!programs[@]}"; do
    page=$work/page-$name-${labels[$p]}.html
    start=$EPOCHREALTIME
    "${programs[$p]}" --to html -o "$page" "$work/tree-$name"
    export_s=$(Seconds "$start" "$EPOCHREALTIME")
    read -r bytes kept tolerance data <<<"$(python3 - "$page" <<'PY'
import json, re, sys
html = open(sys.argv[1], "rb").read()
config = json.loads(re.search(rb'id="road2trk-config">(.*?)</script>', html).group(1))
data = sum(len(m) for m in re.findall(
    rb'class="road2trk-roads"[^>]*>(.*?)</script>', html, re.S))
tolerance = config["tolerance"]
print(len(html), config["kept"], "none" if tolerance is None else "%.2fm" % tolerance, data)
PY
)"
    about[$name-${labels[$p]}]=$(awk -v e="$export_s" -v b="$bytes" -v d="$data" \
      -v k="$kept" -v t="$tolerance" -v f="$files" 'BEGIN {
      printf "export %s s, page %d bytes, %d track files, %d vertices (thinning: %s), %.2f bytes/vertex (roads data %.2f)",
        e, b, f, k, t, b / k, d / k }')
    pages+=("$name-${labels[$p]}")
  done
done

# The rounds: every page once per round, in turn.
declare -A times marks
for ((run = 0; run < runs; ++run)); do
  for page in "${pages[@]}"; do
    profile=$work/profile
    rm -rf "$profile"
    start=$EPOCHREALTIME
    "$chromium" --headless --no-sandbox --disable-dev-shm-usage --disable-gpu \
      --disable-background-networking --disable-component-update \
      --disable-sync --no-first-run --user-data-dir="$profile" \
      --window-size=1280,800 --force-device-scale-factor=1 \
      --host-resolver-rules="MAP * ~NOTFOUND" \
      --virtual-time-budget=1000 --dump-dom "file://$work/page-$page.html#base=none" \
      2>/dev/null >"$work/dom.html"
    times[$page]+="$(Seconds "$start" "$EPOCHREALTIME") "
    marks[$page]=$(grep -o '<body[^>]*data-roads="[0-9]*"' "$work/dom.html" |
                   grep -o '[0-9]*"$' | tr -d '"' || true)
  done
done

# The probe: once the roads are drawn, a pointer move onto a pixel of a
# road and one off it, each timed.
cat >"$work/probe.js" <<'JS'
(function () {
  function wait() {
    if (!document.body.hasAttribute('data-roads')) return setTimeout(wait, 20);
    var canvas = document.querySelector('canvas');
    var map = document.getElementById('map');
    var m = map.getBoundingClientRect();
    var at = null;
    if (canvas) {
      var box = canvas.getBoundingClientRect();
      var data = canvas.getContext('2d').getImageData(0, 0, canvas.width,
                                                      canvas.height).data;
      for (var y = 0; y < canvas.height && !at; y += 3) {
        for (var x = 0; x < canvas.width; x += 3) {
          var cx = box.left + x, cy = box.top + y;
          if (cx > m.left + 60 && cx < m.right - 200 && cy > m.top + 120 &&
              cy < m.bottom - 40 && data[4 * (y * canvas.width + x) + 3]) {
            at = [cx, cy];
            break;
          }
        }
      }
    }
    if (!at) at = [(m.left + m.right) / 2, (m.top + m.bottom) / 2];
    function move(x, y) {
      var start = performance.now();
      map.dispatchEvent(new MouseEvent('mousemove', {
        clientX: x, clientY: y, bubbles: true, view: window}));
      return performance.now() - start;
    }
    // Once untimed: the first move makes the page's index of the roads.
    move(at[0], at[1]);
    move(m.left + 5, m.bottom - 5);
    var on = move(at[0], at[1]);
    var off = move(m.left + 5, m.bottom - 5);
    document.body.setAttribute('data-frame-ms', Math.max(on, off).toFixed(1));
  }
  wait();
})();
JS
declare -A frames
for page in "${pages[@]}"; do
  [[ $page == blank ]] && continue
  python3 - "$work/page-$page.html" "$work/probe.js" "$work/probed.html" <<'PY'
import sys
page = open(sys.argv[1], encoding="utf-8").read()
probe = open(sys.argv[2], encoding="utf-8").read()
end = page.rindex("</body>")
open(sys.argv[3], "w", encoding="utf-8").write(
    page[:end] + "<script>\n" + probe + "</script>\n" + page[end:])
PY
  profile=$work/profile
  rm -rf "$profile"
  "$chromium" --headless --no-sandbox --disable-dev-shm-usage --disable-gpu \
    --disable-background-networking --disable-component-update \
    --disable-sync --no-first-run --user-data-dir="$profile" \
    --window-size=1280,800 --force-device-scale-factor=1 \
    --host-resolver-rules="MAP * ~NOTFOUND" \
    --virtual-time-budget=5000 --dump-dom "file://$work/probed.html#base=none" \
    2>/dev/null >"$work/dom.html"
  frames[$page]=$(grep -o 'data-frame-ms="[0-9.]*"' "$work/dom.html" |
                  grep -o '[0-9.]*' || echo none)
done

# shellcheck disable=SC2086
blank=$(Median ${times[blank]})
echo "blank page: ${times[blank]}s (median $blank s)"
for name in "${names[@]}"; do
  echo "$name:"
  for label in "${labels[@]}"; do
    page=$name-$label
    # shellcheck disable=SC2086
    median=$(Median ${times[$page]})
    printf '  %-8s headless chromium %s s (median %s s, %s s beyond the blank page); data-roads="%s"\n' \
      "$label" "${times[$page]% }" "$median" "$(Seconds "$blank" "$median")" "${marks[$page]:-none}"
    echo "           pointer onto a road and off: ${frames[$page]} ms (the longer)"
    echo "           ${about[$page]}"
  done
done
