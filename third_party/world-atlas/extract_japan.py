#!/usr/bin/env python3
"""Extracts the coastlines around Japan from world-atlas's land-10m.json.

Usage: extract_japan.py LAND_10M_JSON OUTPUT

LAND_10M_JSON is the file of that name in the npm package world-atlas
(Natural Earth's 1:10m land as TopoJSON). Every coastline of the land is
clipped to the box 122-154 degrees east, 20-46 degrees north, thinned by
Douglas-Peucker with a tolerance of TOLERANCE degrees, and written as
text: after the comment lines (starting with '#'), one line of the
outline per text line, its points as integers in thousandths of a
degree: the first point's longitude and latitude, then each further
point as the difference from the one before, all separated by single
spaces. Lines of fewer than two points after thinning, and rings
smaller than MIN_EXTENT degrees across, are left out.

The output depends only on the input: run it again on the same package
to check the file in the repository (see README).
"""
import json
import sys

WEST, EAST, SOUTH, NORTH = 122.0, 154.0, 20.0, 46.0
TOLERANCE = 0.005  # degrees, about 500 m
MIN_EXTENT = 0.02  # degrees: islets below this are left out
UNIT = 1000  # points per degree


def decode_arcs(topology):
    sx, sy = topology["transform"]["scale"]
    tx, ty = topology["transform"]["translate"]
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        yield points


def inside(p):
    return WEST <= p[0] <= EAST and SOUTH <= p[1] <= NORTH


def clip_segment(a, b):
    """Liang-Barsky: the part of segment a-b inside the box, or None."""
    t0, t1 = 0.0, 1.0
    dx, dy = b[0] - a[0], b[1] - a[1]
    for p, q in ((-dx, a[0] - WEST), (dx, EAST - a[0]),
                 (-dy, a[1] - SOUTH), (dy, NORTH - a[1])):
        if p == 0:
            if q < 0:
                return None
            continue
        r = q / p
        if p < 0:
            if r > t1:
                return None
            t0 = max(t0, r)
        else:
            if r < t0:
                return None
            t1 = min(t1, r)
    return ((a[0] + t0 * dx, a[1] + t0 * dy), (a[0] + t1 * dx, a[1] + t1 * dy))


def clip_line(points):
    """The pieces of a polyline inside the box."""
    pieces, current = [], []
    for a, b in zip(points, points[1:]):
        part = clip_segment(a, b)
        if part is None:
            if current:
                pieces.append(current)
                current = []
            continue
        if not current:
            current = [part[0]]
        current.append(part[1])
        if part[1] != b:  # leaves the box
            pieces.append(current)
            current = []
    if current:
        pieces.append(current)
    return pieces


def simplify(points):
    """Douglas-Peucker, iterative; keeps both ends."""
    if len(points) < 3:
        return points
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    while stack:
        first, last = stack.pop()
        ax, ay = points[first]
        bx, by = points[last]
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        worst, worst_distance = -1, TOLERANCE * TOLERANCE
        for i in range(first + 1, last):
            px, py = points[i]
            if length2 == 0:
                d2 = (px - ax) ** 2 + (py - ay) ** 2
            else:
                t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
                d2 = (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2
            if d2 > worst_distance:
                worst, worst_distance = i, d2
        if worst >= 0:
            keep[worst] = True
            stack.append((first, worst))
            stack.append((worst, last))
    return [p for p, k in zip(points, keep) if k]


def extent(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return max(max(xs) - min(xs), max(ys) - min(ys))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        topology = json.load(f)
    lines = []
    for arc in decode_arcs(topology):
        for piece in clip_line(arc):
            if extent(piece) < MIN_EXTENT:
                continue
            cells = []
            for x, y in simplify(piece):
                cell = (round(x * UNIT), round(y * UNIT))
                if not cells or cells[-1] != cell:
                    cells.append(cell)
            if len(cells) >= 2:
                lines.append(cells)
    points = sum(len(line) for line in lines)
    with open(sys.argv[2], "w", encoding="ascii", newline="\n") as out:
        out.write("# The coastlines around Japan (%g-%gE, %g-%gN) from Natural Earth's\n"
                  % (WEST, EAST, SOUTH, NORTH))
        out.write("# 1:10m land (world-atlas land-10m.json), made by extract_japan.py:\n")
        out.write("# %d lines, %d points, thinned to %g degrees; thousandths of a degree,\n"
                  % (len(lines), points, TOLERANCE))
        out.write("# each line's first point, then the differences.\n")
        for line in lines:
            numbers = [line[0][0], line[0][1]]
            for (ax, ay), (bx, by) in zip(line, line[1:]):
                numbers += [bx - ax, by - ay]
            out.write(" ".join(str(n) for n in numbers) + "\n")


if __name__ == "__main__":
    main()
