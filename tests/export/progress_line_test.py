#!/usr/bin/env python3
"""trkexport's progress line as a terminal shows it and as a pipe gets it.

    progress_line_test.py TRKEXPORT

The second of two track files is a named pipe that this script fills in two
parts a second and a half apart, so that the export lasts that long
whatever the machine: on a terminal (a pseudo-terminal here) the line is
drawn when the last file is read, then erased; through a pipe standard
error stays empty. Exits 0 when both hold.
"""
import os
import pty
import subprocess
import sys
import tempfile
import threading
import time

TRKEXPORT = sys.argv[1]
HEADER = "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G WGS84\r\n"


def segment(title, vertices):
    return ("\r\nH  " + title.ljust(80) + "\r\n\r\n" +
            "T  N35.0000000 E139.0000000\r\n" * vertices)


def read_all(fd, into):
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # a pseudo-terminal whose other end closed
            break
        if not chunk:
            break
        into.append(chunk)


def standard_error(on_terminal):
    with tempfile.TemporaryDirectory() as folder:
        first = os.path.join(folder, "A.trk")
        with open(first, "w", newline="") as f:
            f.write(HEADER + segment("A_00000001", 1200))
        slow = os.path.join(folder, "B.trk")
        os.mkfifo(slow)
        if on_terminal:
            reader, writer = pty.openpty()
        else:
            reader, writer = os.pipe()
        process = subprocess.Popen(
            [TRKEXPORT, "--to", "gpx", "-o", os.path.join(folder, "out.gpx"),
             first, slow],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=writer)
        os.close(writer)
        chunks = []
        drain = threading.Thread(target=read_all, args=(reader, chunks))
        drain.start()
        with open(slow, "w", newline="") as f:
            f.write(HEADER + segment("B_00000002", 10))
            f.flush()
            time.sleep(1.5)
            f.write(segment("B_00000003", 24))
        status = process.wait(timeout=60)
        drain.join(timeout=60)
        os.close(reader)
        if status != 0:
            sys.exit("trkexport ended with status %d" % status)
        return b"".join(chunks)


def main():
    line = b"trkexport: 2 of 2 files, 1,234 vertices"
    expected = b"\r" + line + b"\r" + b" " * len(line) + b"\r"
    got = standard_error(on_terminal=True)
    if got != expected:
        sys.exit("on a terminal: %r, not %r" % (got, expected))
    got = standard_error(on_terminal=False)
    if got != b"":
        sys.exit("through a pipe: %r, not nothing" % got)


main()
