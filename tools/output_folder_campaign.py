#!/usr/bin/env python3
"""Runs road2trk as users and machines do, against its output folder rules.

  python3 tools/output_folder_campaign.py --bin build/road2trk --work DIR

- pairs of runs started a few milliseconds apart in one folder, over a tree
  whose arcs pass 4 MiB: how many left a track file that is not its header
  and whole segments ("mixed"), how many second runs were refused (status 4);
- runs killed (SIGKILL) at random moments, each followed by a complete run:
  how many folders then equal, byte for byte, one complete run's;
- a road file and a grid file that are named pipes no one writes, at one
  thread and four: how many runs SIGINT ended with status 200 within a
  second;
- grid files that cannot be right: the status of each.
Prints one line per part; exits 1 when any part found a fault.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = (b"H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\n"
          b"M  G WGS84\r\n")
SEGMENT = re.compile(rb"\r\nH  .{80}\r\n\r\n(?:T  N.{23}\r\n)*", re.S)


def whole(data):
    """True when `data` is the header, then whole segments only."""
    if not data.startswith(HEADER):
        return False
    at = len(HEADER)
    while at < len(data):
        m = SEGMENT.match(data, at)
        if not m or m.end() == at:
            return False
        at = m.end()
    return True


def track_files(folder):
    return {n: open(os.path.join(folder, n), "rb").read()
            for n in sorted(os.listdir(folder))
            if os.path.isfile(os.path.join(folder, n))}


def start(binary, folder, answer=b"1\n", args=(), threads="1"):
    env = dict(os.environ, ROAD2TRK_THREADS=threads, LC_ALL="C")
    p = subprocess.Popen([binary, *args], cwd=folder, stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=env)
    p.stdin.write(answer)
    p.stdin.close()
    return p


def fresh(tree, folder):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(tree, folder)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--pairs", type=int, default=20)
    ap.add_argument("--kills", type=int, default=50)
    ap.add_argument("--pipes", type=int, default=5)
    a = ap.parse_args()
    binary = os.path.abspath(a.bin)
    os.makedirs(a.work, exist_ok=True)
    tree = os.path.join(a.work, "tree")
    if not os.path.exists(tree):
        subprocess.check_call(
            [sys.executable, os.path.join(HERE, "make_road_tree.py"), "--out",
             tree, "--folders", "1", "--subfolders", "6", "--arcs", "8",
             "--vertices", "1400000", "--names", "4", "--seed", "29"],
            stdout=subprocess.DEVNULL)
    faults = 0
    rng = random.Random(29)

    # One complete run, and two, as references.
    one = os.path.join(a.work, "one")
    fresh(tree, one)
    assert start(binary, one).wait() == 0
    once = track_files(one)
    assert start(binary, one).wait() == 0
    twice = track_files(one)

    mixed = refused = other = 0
    for _ in range(a.pairs):
        d = os.path.join(a.work, "pair")
        fresh(tree, d)
        p = start(binary, d)
        time.sleep(rng.uniform(0.001, 0.020))
        q = start(binary, d)
        statuses = [p.wait(), q.wait()]
        errs = [p.stderr.read(), q.stderr.read()]
        files = track_files(d)
        mixed += any(not whole(v) for n, v in files.items()
                     if n.endswith(".trk"))
        if 4 in statuses:
            refused += 1
            line = errs[statuses.index(4)]
            if not line.startswith(b"road2trk: another run (process "):
                other += 1
            other += files != once
        else:
            other += statuses != [0, 0] or files != twice
    faults += mixed + other
    print(f"pairs: {a.pairs}, mixed files {mixed}, second run refused "
          f"{refused}, other faults {other}")

    equal = recovered = finished = 0
    for _ in range(a.kills):
        d = os.path.join(a.work, "kill")
        fresh(tree, d)
        p = start(binary, d)
        time.sleep(rng.uniform(0.0, 1.5))
        p.send_signal(signal.SIGKILL)
        # A run that ended before the kill came is followed by a second one.
        done = p.wait() == 0
        finished += done
        q = start(binary, d)
        status, err = q.wait(), q.stderr.read()
        recovered += err.startswith(b"road2trk: an earlier run")
        equal += status == 0 and track_files(d) == (twice if done else once)
    faults += a.kills - equal
    print(f"kill -9 then a complete run: {a.kills} ({finished} ended before "
          f"the kill), files equal to one complete run {equal}, recovery "
          f"line {recovered}")

    ended = total = 0
    for kind in ("road file", "grid file"):
        for threads in ("1", "4"):
            for _ in range(a.pipes):
                d = os.path.join(a.work, "pipe")
                fresh(tree, d)
                args = ()
                if kind == "road file":
                    sub = open(os.path.join(d, "dir1.txt")).read().split()[0]
                    first = open(os.path.join(d, sub, "dir2.txt")).read()
                    pipe = os.path.join(d, sub, first.split()[0], "road",
                                        "roadntwk.arc")
                    os.remove(pipe)
                else:
                    pipe = os.path.join(a.work, "grid.par")
                    if os.path.exists(pipe):
                        os.remove(pipe)
                    args = ("--datum-grid", pipe)
                os.mkfifo(pipe)
                p = start(binary, d, args=args, threads=threads)
                time.sleep(0.3)
                t = time.monotonic()
                p.send_signal(signal.SIGINT)
                try:
                    status = p.wait(timeout=1.0)
                    took = time.monotonic() - t
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
                    status, took = None, None
                total += 1
                ended += status == 200 and took is not None and took < 1.0
                os.remove(pipe)
    faults += total - ended
    print(f"named pipes no one writes: {total}, ended by SIGINT within a "
          f"second with status 200: {ended}")

    grids = {"absurd shift": b"h\r\nh\r\n53394611 1E20 -1E20\r\n",
             "headers only": b"h\r\nh\r\n", "empty": b""}
    results = []
    for name, text in grids.items():
        g = os.path.join(a.work, "bad.par")
        open(g, "wb").write(text)
        d = os.path.join(a.work, "grid")
        fresh(tree, d)
        p = start(binary, d, args=("--datum-grid", g))
        status = p.wait()
        results.append(f"{name} {status}")
        faults += status not in (24, 59) or any(
            n.endswith(".trk") for n in os.listdir(d))
    print("grid files: " + ", ".join(results))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
