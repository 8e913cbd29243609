#!/usr/bin/env python3
"""Runs road2trk as users and machines do, against its output folder rules.

  python3 tools/output_folder_campaign.py --bin build/road2trk --work DIR

- pairs of runs started a few milliseconds apart in one folder, over a tree
  whose arcs pass 4 MiB: how many left a track file that is not its header
  and whole segments ("mixed"), how many second runs were refused (status 4);
- runs killed (SIGKILL) at random moments inside the run (placed from the
  measured length of a complete run), at 1, 4 and 8 threads, each followed
  by a complete run: how many folders then equal, byte for byte, one
  complete run's, and how many of those the undo made so;
- double crashes: a killed run, then a second killed early (in its undo, as
  often as not), then a complete run;
- what stands at the lock file's name (a folder, a link, a named pipe): the
  status and whether anything changed; standard input closed (as `<&-`):
  the same status as with /dev/null; a crash undone under a hard limit of 64
  open files;
- a road file and a grid file that are named pipes no one writes, at one
  thread and four: how many runs SIGINT ended with status 200 within a
  second;
- grid files that cannot be right: the status of each.
Prints one line per part; exits 1 when any part found a fault.
"""
import argparse
import os
import random
import resource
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


def start(binary, folder, answer=b"1\n", args=(), threads="1", stdin=None,
          files=None):
    """Starts a run that reads `answer` (or `stdin`: a file, or "closed").
    `files`: the hard open-file limit of the run."""
    env = dict(os.environ, ROAD2TRK_THREADS=threads, LC_ALL="C")

    def limit():
        if files is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
        if stdin == "closed":
            os.close(0)

    p = subprocess.Popen([binary, *args], cwd=folder,
                         stdin=(subprocess.PIPE if stdin is None else
                                subprocess.DEVNULL if stdin == "closed" else
                                stdin),
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=env, preexec_fn=limit)
    if p.stdin is not None:
        # A run refused at once has closed its end: nothing to answer.
        try:
            p.stdin.write(answer)
            p.stdin.close()
        except BrokenPipeError:
            pass
    return p


def finish(p):
    """The status and standard error of a run."""
    err = p.stderr.read()
    return p.wait(), err


def kill_within(p, seconds):
    time.sleep(seconds)
    p.send_signal(signal.SIGKILL)
    return p.wait() == 0  # ended before the kill came


def fresh(tree, folder):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(tree, folder)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--pairs", type=int, default=20)
    ap.add_argument("--kills", type=int, default=50,
                    help="kills at each of 1, 4 and 8 threads")
    ap.add_argument("--doubles", type=int, default=20)
    ap.add_argument("--limited", type=int, default=10)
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
        threads = rng.choice(("1", "4", "8"))
        p = start(binary, d, threads=threads)
        time.sleep(rng.uniform(0.001, 0.020))
        q = start(binary, d, threads=threads)
        (sp, ep), (sq, eq) = finish(p), finish(q)
        statuses, errs = [sp, sq], [ep, eq]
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

    # The length of a complete run, so that kills land inside runs.
    lengths = []
    for _ in range(3):
        d = os.path.join(a.work, "kill")
        fresh(tree, d)
        t = time.monotonic()
        assert start(binary, d).wait() == 0
        lengths.append(time.monotonic() - t)
    length = sorted(lengths)[1]
    print(f"a complete run takes {length:.3f} s (median of 3)")

    def crash_then_run(threads, kills=1, files=None):
        """Kills `kills` runs, each at a random moment inside it (the later
        ones early, in the undo), then a complete run; its status, its
        recovery line, whether the first run ended before its kill, and
        whether the folder equals one complete run's."""
        d = os.path.join(a.work, "kill")
        fresh(tree, d)
        done = kill_within(start(binary, d, threads=threads),
                           rng.uniform(0.05, 0.95) * length)
        for _ in range(kills - 1):
            kill_within(start(binary, d, threads=threads),
                        rng.uniform(0.0, 0.05) * length)
        status, err = finish(start(binary, d, threads=threads, files=files))
        same = status == 0 and track_files(d) == (twice if done else once)
        return err.startswith(b"road2trk: an earlier run"), done, same

    for threads in ("1", "4", "8"):
        equal = recovered = finished = 0
        for _ in range(a.kills):
            rec, done, same = crash_then_run(threads)
            recovered += rec
            finished += done
            equal += same
        faults += a.kills - equal
        print(f"kill -9 then a complete run, {threads} threads: {a.kills} "
              f"({finished} ended before the kill), files equal to one "
              f"complete run {equal}, taken back by the undo {recovered}")

    equal = 0
    for _ in range(a.doubles):
        equal += crash_then_run(rng.choice(("1", "4", "8")), kills=2)[2]
    faults += a.doubles - equal
    print(f"two kills then a complete run: {a.doubles}, files equal to one "
          f"complete run {equal}")

    equal = 0
    for _ in range(a.limited):
        equal += crash_then_run("4", files=64)[2]
    faults += a.limited - equal
    print(f"kill -9 then a complete run under a hard limit of 64 open "
          f"files: {a.limited}, files equal to one complete run {equal}")

    results = []
    for kind in ("folder", "link", "dangling link", "named pipe"):
        d = os.path.join(a.work, "standing")
        fresh(tree, d)
        lock = os.path.join(d, "road2trk.lock")
        if kind == "folder":
            os.mkdir(lock)
        elif kind == "link":
            os.symlink("dir1.txt", lock)
        elif kind == "dangling link":
            os.symlink("nowhere", lock)
        else:
            os.mkfifo(lock)
        before = sorted(os.listdir(d))
        status, err = finish(start(binary, d))
        untouched = sorted(os.listdir(d)) == before
        results.append(f"{kind} {status}")
        faults += status != 5 or not untouched or not err.startswith(
            b"road2trk: cannot lock ")
    print("what stands at the lock file's name: " + ", ".join(results))

    d = os.path.join(a.work, "closed")
    fresh(tree, d)
    with open(os.devnull, "rb") as null:
        null_status, null_err = finish(start(binary, d, stdin=null))
    fresh(tree, d)
    closed_status, closed_err = finish(start(binary, d, stdin="closed"))
    faults += (closed_status, closed_err) != (null_status, null_err)
    print(f"standard input closed: status {closed_status}, with /dev/null: "
          f"{null_status}, same lines: {closed_err == null_err}")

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
