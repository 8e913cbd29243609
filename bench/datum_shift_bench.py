#!/usr/bin/env python3
"""What the datum options cost a one-thread run of Tokyo-datum data sets.

Makes a tree whose sub-folders are all on the Tokyo datum
(tools/make_road_tree.py --datum tokyo), converts it once without an option
to find the third-level meshes its vertices fall in, writes a grid file for
them (a smooth made-up shift, as many lines as the tree touches meshes), then
converts it again and again with one thread, answering 1, alternating
  none      no option
  helmert   --datum-shift helmert
  grid      --datum-grid FILE
so that a change of the machine's load falls on all three alike. Prints the
median wall time of each and its ratio to the run without an option.

Settings, from the environment (defaults in brackets):
  ROAD2TRK_BIN     the converter [build/road2trk]
  BENCH_VERTICES [2000000]  BENCH_ARCS [80000]  BENCH_SUBFOLDERS [100]
  BENCH_RUNS [5]   rounds of the three runs
"""
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def Setting(name, default):
    return int(os.environ.get(name, default))


def Convert(binary, tree, options):
    for name in os.listdir(tree):
        if name.endswith(".trk"):
            os.remove(os.path.join(tree, name))
    start = time.perf_counter()
    done = subprocess.run([binary, "--threads", "1", *options, tree],
                          input=b"1\n", stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    # A run without an option ends with the notice of its unshifted data.
    unshifted = not options and done.stderr.startswith(
        b"road2trk: Tokyo-datum data sets converted without a datum shift: ")
    if done.returncode != 0 or (done.stderr and not unshifted):
        sys.exit(f"run {options} ended {done.returncode}: "
                 f"{done.stderr.decode(errors='replace')}")
    return seconds


def MeshCode(i, j):
    return (f"{i // 80:02d}{j // 80:02d}{(i % 80) // 10}{(j % 80) // 10}"
            f"{i % 10}{j % 10}")


def WriteGrid(tree, path):
    """A grid over every cell a vertex of the plain run lies in."""
    meshes = set()
    for name in os.listdir(tree):
        if not name.endswith(".trk"):
            continue
        with open(os.path.join(tree, name), "rb") as f:
            for line in f:
                if not line.startswith(b"T  N"):
                    continue
                east = line.index(b" E")
                lat = float(line[4:east])
                lon = float(line[east + 2:])
                if not (math.isfinite(lat) and math.isfinite(lon)):
                    continue
                i = math.floor(lat * 120)
                j = math.floor((lon - 100) * 80)
                if 0 <= i < 7999 and 0 <= j < 7999:
                    meshes.update({(i, j), (i + 1, j), (i, j + 1),
                                   (i + 1, j + 1)})
    with open(path, "w") as f:
        f.write("JGD2000-TokyoDatum Ver.2.1.2\r\nMeshCode dB(sec) dL(sec)\r\n")
        for i, j in sorted(meshes):
            lat, lon = i / 120, 100 + j / 80
            f.write(f"{MeshCode(i, j)}   {11.5 + 0.02 * (lat - 35):.5f}"
                    f"   {-11.0 + 0.03 * (lon - 135):.5f}\r\n")
    return len(meshes)


def main():
    binary = os.environ.get("ROAD2TRK_BIN",
                            os.path.join(REPO, "build", "road2trk"))
    vertices = Setting("BENCH_VERTICES", 2000000)
    arcs = Setting("BENCH_ARCS", 80000)
    subfolders = Setting("BENCH_SUBFOLDERS", 100)
    runs = Setting("BENCH_RUNS", 5)
    work = tempfile.mkdtemp(prefix="datum-bench-")
    try:
        tree = os.path.join(work, "tree")
        subprocess.run([sys.executable,
                        os.path.join(REPO, "tools", "make_road_tree.py"),
                        "--out", tree, "--datum", "tokyo", "--folders", "2",
                        "--subfolders", str(subfolders), "--arcs", str(arcs),
                        "--vertices", str(vertices)],
                       check=True, stdout=subprocess.DEVNULL)
        Convert(binary, tree, [])
        grid = os.path.join(work, "grid.par")
        meshes = WriteGrid(tree, grid)
        kinds = {"none": [], "helmert": ["--datum-shift", "helmert"],
                 "grid": ["--datum-grid", grid]}
        times = {kind: [] for kind in kinds}
        for _ in range(runs):
            for kind, options in kinds.items():
                times[kind].append(Convert(binary, tree, options))
        base = statistics.median(times["none"])
        print(f"vertices: {vertices}, arcs: {arcs}, all on the Tokyo datum; "
              f"grid of {meshes} meshes; {runs} rounds, one thread")
        for kind in kinds:
            median = statistics.median(times[kind])
            print(f"{kind:8s} median {median:.3f} s  "
                  f"({median / base:.3f} of none)  "
                  f"{vertices / median / 1e6:.2f} M vertices/s")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
