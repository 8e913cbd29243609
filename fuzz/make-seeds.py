#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<what>/.

Seeds come from the sample tree (examples/sample, arc files cut to their
first arcs so that every seed stays small) and from the kinds of input the
unit and whole-run tests use. Run it again after changing either; it
replaces the seeds it writes and leaves other files alone.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
SAMPLE = HERE.parent / "examples" / "sample"
CORPUS = HERE / "corpus"
SEPARATOR = b"@@@@"  # between the parts of a whole-run input

HEADER_TRACK = (b"H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\n"
                b"H  R DATUM\r\nM  G WGS84\r\n")


def header(record_count, datum, zone, x=0, y=0):
    return (b"A B C 0 %d %d %d 0 %s %s 0 0 0 0 0 0\r\n" %
            (record_count, datum, zone, str(x).encode(), str(y).encode()))


def segment(title):
    return b"\r\nH  " + title.ljust(80) + b"\r\n\r\n"


def cut_arc_file(data, arcs):
    """The arc file's header lines and its first `arcs` arc blocks."""
    lines = data.split(b"\n")
    out, blocks = [], 0
    for line in lines:
        if line.startswith(b"RD "):
            blocks += 1
            if blocks > arcs:
                break
        out.append(line)
    return b"\n".join(out) + b"\n"


def sample_sets():
    for atr in sorted(SAMPLE.glob("*/*/road/road.atr")):
        arc = atr.with_name("roadntwk.arc")
        name = atr.parent.parent.name
        yield name, atr.read_bytes(), (arc.read_bytes() if arc.exists() else b"")


def write(what, name, data):
    folder = CORPUS / what
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def free_form():
    # The first byte picks the reader (see fuzz_free_form.cpp).
    seeds = {
        "answer-1": b"0" + b"1\r\n",
        "answer-null": b"0" + b" ,5\n",
        "answer-quoted": b"0" + b"'1'\n",
        "header-spread": b"1" + b"ROAD ATR 1\r\n1 27 1 10 0\r\n"
                         b"57500.000 -19000.000 -8000 -8000 8000 8000 1 0.001\r\n",
        "header-quoted": b"1" + b"'ROAD NAME' \"ATR\" 'it''s' 1 25 0 5 0 "
                         b"-47000.000 -60000.000 6*1.5D0\r\n",
        "header-repeat": b"1" + b"A,B,C 2*0 ,9 .T. 1E1 2*-1.5Q2 / 99\n\n1 2 3\n",
        "arcs": b"2" + b"RD A000001 25158 1\r\nRD A000002 26579 10\r\n"
                b"L R ,, 3\r\nL R 1 2 / x\r\n\x1a\r\nRD after 1 1\r\n",
        "arcs-quoted": b"2" + b"'L\r\nR' \"x\"\"y\" 12 -5\r\n'open",
        "vertices": b"3" + b"    2283.215    3145.021\r\n5224.385,1877.319\n"
                    b"1.5D3 -2.25Q-1\n100.5 -20.25 99\n4.9406564584124654E-324 "
                    b"1.7976931348623157e308\n",
        "vertices-bad": b"3" + b"(1 2)\n",
        "scan-track": b"4" + HEADER_TRACK + segment(b"Roadfs_00000001") +
                      b"T  N36.0000000 E139.8333333\r\n",
        "scan-quoted": b"4" + b"'abc\r\ndef' x\r\n\"open",
        "scan-long": b"4" + b"'" + b"x" * 2050 + b"'\n",
        "records-lists": b"5" + b"6852 road data\r\nset02 delivered 2004-03\r\n"
                         b"\x1a\r\n",
        "records-long": b"5" + b"a" * 130 + b"\n\r\n\rx\r\r\n\x81\\\tq\r",
        # Padded to meet the end of the first 64 KiB block (0x80), or with a
        # first record longer than the block (0x40 as well).
        "records-block-end": b"\x85\xf0" + b"line\r\n" * 40 + b"\x1a\n",
        "records-block-long": b"\xc5\xff" + b"tail\r\nnext\n",
        "vertices-block-end": b"\x83\xfa" + b"1.5 2.5\r\n" * 30,
        "text-number": b"6" + b"1001",
        "text-pair": b"6" + b"42, 7",
        "text-blank": b"6" + b"     ",
        "text-record": b"6" + b"12,1001,1,National Route 1",
        "number-exponent": b"7" + b"1.5E3",
        "number-negative": b"7" + b"-12.9",
        "number-overflow": b"7" + b"2147483648",
        "number-subnormal": b"7" + b"4.9406564584124654E-324",
        "number-long": b"7" + b"0.000000000000000000000123456789012345678901d+30",
        "number-sign": b"7" + b"1+2",
        "number-quick": b"7" + b"1234567.1234567 ",
    }
    for name, data in seeds.items():
        write("free_form", name, data)


def road_attributes():
    for name, atr, _ in sample_sets():
        write("road_attributes", "sample-" + name, atr)
    write("road_attributes", "comma-rules",
          header(9, 1, 9) + b"no comma at all\r\n12,1001\r\n12,1002,1\r\n"
          b"12,1003,0,Not Stored\r\n12,1004,1,  Old Road, east part\r\n"
          b"12,1005,,Kept Selector\r\n12,1006,1,First\r\n"
          b"12,1006,1,Second\r\n12,000000000000000000001234,1,Zero\r\n")
    write("road_attributes", "long-name",
          b"A B C 0 3 2 9 0 30000 -10000 0 0 0 0 0 0\r\n"
          b"12,1001,1,National Route 1\r\n12,1001,1,Later Name\r\n"
          b"12,7,1," + b"x" * 150 + b"\r\nnot read,8,1,Unread\r\n")
    write("road_attributes", "zone-20", header(0, 1, 20))
    write("road_attributes", "empty-selector", header(1, 1, 9) + b"x,1,,R\r\n")


def arc_track():
    # The first byte picks the zone (1 + byte % 19) and the datum.
    for index, (name, _, arc) in enumerate(sample_sets()):
        write("arc_track", "sample-" + name, bytes([index]) + cut_arc_file(arc, 3))
    write("arc_track", "named-roads",
          b"\x08" + header(6, 1, 9) + b"L R 1 2\r\n0 0\r\n10000 20000\r\n"
          b"L R 2 1\r\n5000 10000\r\nL R 3 1\r\n0 0\r\nL R 4 1\r\n0 0\r\n"
          b"L R 5 1\r\n0 0\r\nL R 99999999 1\r\n0 0\r\n")
    write("arc_track", "counts",
          b"\x1b" + header(4, 1, 9) + b"L R 1 0\r\nL R 1 -2\r\nL R 1 1\r\n"
          b"0 0 99\r\nL R")
    write("arc_track", "far-vertices",
          b"\x12" + header(3, 0, 1) + b"L R 1 3\r\n1E300 -1E300\r\n"
          b"-9999999 9999999\r\n0 0\r\nL R -5 1\r\n1 1\r\nL R 2 1\r\n0")


def whole_run(answer, dir1, dir2, atr, arc, track=None, control=None):
    parts = [answer, dir1, dir2, atr, arc]
    if track is not None or control is not None:
        parts.append(track or b"")
    if control is not None:
        parts.append(control)
    return SEPARATOR.join(parts)


def whole_runs():
    for name, atr, arc in sample_sets():
        write("whole_run", "sample-" + name,
              whole_run(b"1\r\n", b"f road data\r\n", b"s\r\n", atr,
                        cut_arc_file(arc, 2)))
    atr = header(2, 1, 9) + b"x,1,1,Road\r\nx,2,1,B\r\n"
    arc = header(3, 1, 9) + b"L R 1 1\r\n0 0\r\nL R 2 1\r\n0 0\r\nL R 3 1\r\n0 0\r\n"
    track = HEADER_TRACK + segment(b"Roadfs_00000001") + \
        b"T  N36.0899259 E140.0554266\r\n"
    write("whole_run", "existing-track",
          whole_run(b"0\n", b"f\r\n", b"s\r\n", atr, arc, track))
    write("whole_run", "existing-edited",
          whole_run(b"1\n", b"f\r\nf\r\n", b"s\r\n\x1a\r\nnot read\r\n", atr, arc,
                    b"H  something\r\nlast line"))
    # Found empty (a crash after its creation): the header comes first.
    write("whole_run", "existing-empty",
          whole_run(b"1\n", b"f\r\n", b"s\r\n", atr, arc, b""))
    write("whole_run", "existing-open-quote",
          whole_run(b"1\n", b"f\r\n", b"s\r\n", atr, arc, b"'open"))
    write("whole_run", "interrupt",
          whole_run(b"1\n", b"f\r\n", b"s\r\n", atr, arc, None, b"C"))
    # Thirty vertices of one road: its track file outgrows the input, and
    # the limit (the input's size) stops it.
    write("whole_run", "size-limit",
          whole_run(b"1\n", b"f\r\n", b"s\r\n", atr,
                    header(1, 1, 9) + b"L R 1 30\r\n" + b"0 0\r\n" * 30,
                    None, b"0"))
    write("whole_run", "missing-folder",
          whole_run(b"0\n", b"nowhere\r\nf\r\n", b"s\r\n", atr, arc))
    write("whole_run", "bad-answer",
          whole_run(b"x\n", b"f\r\n", b"s\r\n", atr, arc))
    write("whole_run", "slash-name",
          whole_run(b"1\n", b"f\r\n", b"s\r\n",
                    header(1, 1, 9) + b"x,1,1,a/b name\r\n", arc))


def main():
    free_form()
    road_attributes()
    arc_track()
    whole_runs()


if __name__ == "__main__":
    main()
