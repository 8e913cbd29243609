#!/usr/bin/env bash
# One thread of road2trk against PROJ's cct on the same points, file to file.
#
# Writes every vertex of a tree (tools/make_road_tree.py) as plane
# coordinates, easting then northing, one file per sub-folder, and converts
# them with cct (the inverse transverse Mercator of the sub-folder's zone on
# its ellipsoid, no datum shift), one cct run per sub-folder, while road2trk
# converts the tree itself with one thread (answer 1: every arc written).
# Alternates them ROUNDS times and prints the medians of wall time. Further
# builds of road2trk after the tree take their turns in the same rounds, so
# that builds are compared under the same load.
#
#   bench/cct_compare.sh ROUNDS ROAD2TRK TREE [ROAD2TRK...]
set -euo pipefail
export LC_ALL=C

rounds=$1
Absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bins=("$(Absolute "$2")")
tree=$3
for extra in "${@:4}"; do bins+=("$(Absolute "$extra")"); done
points=$(mktemp -d)
trap 'rm -rf "$points"' EXIT

# The points files, and one line per sub-folder: its zone's origin and
# ellipsoid.
python3 - "$tree" "$points" <<'PY'
import os, sys
tree, out = sys.argv[1], sys.argv[2]
origins = [(33, 129.5), (33, 131), (36, 132 + 1/6), (33, 133.5), (36, 134 + 1/3),
           (36, 136), (36, 137 + 1/6), (36, 138.5), (36, 139 + 5/6),
           (40, 140 + 5/6), (44, 140.25), (44, 142.25), (44, 144.25),
           (26, 142), (26, 127.5), (26, 124), (26, 131), (20, 136), (26, 154)]
jobs = open(os.path.join(out, "jobs"), "w")
n = 0
for folder in open(os.path.join(tree, "dir1.txt"), "rb").read().split(b"\r\n"):
    folder = folder.split(b" ")[0].decode()
    if not folder:
        continue
    for sub in open(os.path.join(tree, folder, "dir2.txt"), "rb").read().split(b"\r\n"):
        sub = sub.split(b" ")[0].decode()
        if not sub:
            continue
        road = os.path.join(tree, folder, sub, "road")
        head = open(os.path.join(road, "road.atr"), "rb").readline().split()
        datum, zone = int(head[5]), int(head[6])
        ox, oy = float(head[8]), float(head[9])
        lines = open(os.path.join(road, "roadntwk.arc"), "rb").read().split(b"\r\n")[1:]
        with open(os.path.join(out, f"p{n}.txt"), "w") as f:
            for line in lines:
                v = line.split()
                if len(v) == 2:
                    f.write(f"{oy + float(v[1]):.3f} {ox + float(v[0]):.3f}\n")
        lat, lon = origins[zone - 1]
        ellps = "bessel" if datum == 0 else "GRS80"
        jobs.write(f"p{n} +proj=pipeline +step +inv +proj=tmerc +lat_0={lat} "
                   f"+lon_0={lon} +k=0.9999 +x_0=0 +y_0=0 +ellps={ellps}\n")
        n += 1
PY

answer=$(mktemp)
printf '1\n' >"$answer"
TIMEFORMAT='%R'
declare -a r2t  # r2t[b] holds build b's times
cct_times=()
for ((round = 1; round <= rounds; round++)); do
  for b in "${!bins[@]}"; do
    find "$tree" -maxdepth 1 -type f -name '*.trk' -delete
    t=$({ time (cd "$tree" && ROAD2TRK_THREADS=1 "${bins[b]}" <"$answer" >/dev/null 2>&1); } 2>&1)
    r2t[b]+="$t "
  done
  t=$({ time (while read -r name pipeline; do
               # shellcheck disable=SC2086
               cct -o "$points/$name.out" $pipeline "$points/$name.txt"
             done <"$points/jobs"); } 2>&1)
  cct_times+=("$t")
done
find "$tree" -maxdepth 1 -type f -name '*.trk' -delete
rm -f "$answer"
Median() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
c=$(Median "${cct_times[@]}")
echo "cct:                 ${cct_times[*]}  median $c s"
for b in "${!bins[@]}"; do
  # shellcheck disable=SC2086
  a=$(Median ${r2t[b]})
  echo "road2trk (1 thread) ${bins[b]}: ${r2t[b]} median $a s"
  awk -v a="$a" -v c="$c" 'BEGIN { printf "  cct / road2trk: %.2f\n", c / a }'
done
