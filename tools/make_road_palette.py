#!/usr/bin/env python3
"""Chooses the road colours of trkexport's maps (src/export/road_palette.h).

Prints P colours as "#rrggbb", in the order chosen: from sRGB colours on a
grid of 15 steps a channel, those of CIELAB lightness LMIN-LMAX and chroma
at least CMIN (strong enough to tell on white, on the pale outline and
over map tiles), then greedily the one farthest by CIEDE2000 from all
chosen so far, starting from the first colour. The first N of the list are
thus as far apart as this choice makes them, for every N.
"""
import math
import sys

P = int(sys.argv[1]) if len(sys.argv) > 1 else 40
LMIN, LMAX, CMIN = 30.0, 65.0, 30.0
FIRST = (0x1f, 0x77, 0xb4)


def linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def lab(rgb):
    r, g, b = (linear(c) for c in rgb)
    x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116
    fx, fy, fz = f(x), f(y), f(z)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def ciede2000(lab1, lab2):
    L1, a1, b1 = lab1
    L2, a2, b2 = lab2
    C1, C2 = math.hypot(a1, b1), math.hypot(a2, b2)
    Cm = (C1 + C2) / 2
    G = 0.5 * (1 - math.sqrt(Cm ** 7 / (Cm ** 7 + 25 ** 7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360
    h2p = math.degrees(math.atan2(b2, a2p)) % 360
    dLp = L2 - L1
    dCp = C2p - C1p
    if C1p * C2p == 0:
        dhp = 0
    elif abs(h2p - h1p) <= 180:
        dhp = h2p - h1p
    elif h2p - h1p > 180:
        dhp = h2p - h1p - 360
    else:
        dhp = h2p - h1p + 360
    dHp = 2 * math.sqrt(C1p * C2p) * math.sin(math.radians(dhp / 2))
    Lpm = (L1 + L2) / 2
    Cpm = (C1p + C2p) / 2
    if C1p * C2p == 0:
        hpm = h1p + h2p
    elif abs(h1p - h2p) <= 180:
        hpm = (h1p + h2p) / 2
    elif h1p + h2p < 360:
        hpm = (h1p + h2p + 360) / 2
    else:
        hpm = (h1p + h2p - 360) / 2
    T = (1 - 0.17 * math.cos(math.radians(hpm - 30)) + 0.24 * math.cos(math.radians(2 * hpm))
         + 0.32 * math.cos(math.radians(3 * hpm + 6)) - 0.20 * math.cos(math.radians(4 * hpm - 63)))
    dtheta = 30 * math.exp(-(((hpm - 275) / 25) ** 2))
    Rc = 2 * math.sqrt(Cpm ** 7 / (Cpm ** 7 + 25 ** 7))
    Sl = 1 + 0.015 * (Lpm - 50) ** 2 / math.sqrt(20 + (Lpm - 50) ** 2)
    Sc = 1 + 0.045 * Cpm
    Sh = 1 + 0.015 * Cpm * T
    Rt = -math.sin(math.radians(2 * dtheta)) * Rc
    return math.sqrt((dLp / Sl) ** 2 + (dCp / Sc) ** 2 + (dHp / Sh) ** 2
                     + Rt * (dCp / Sc) * (dHp / Sh))


def main():
    steps = [round(i * 255 / 15) for i in range(16)]
    candidates = []
    for r in steps:
        for g in steps:
            for b in steps:
                L, A, B = lab((r, g, b))
                if LMIN <= L <= LMAX and math.hypot(A, B) >= CMIN:
                    candidates.append(((r, g, b), (L, A, B)))
    chosen = [(FIRST, lab(FIRST))]
    nearest = [ciede2000(chosen[0][1], c[1]) for c in candidates]
    while len(chosen) < P:
        i = max(range(len(candidates)), key=lambda k: (nearest[k], candidates[k][0]))
        chosen.append(candidates[i])
        for k, c in enumerate(candidates):
            nearest[k] = min(nearest[k], ciede2000(candidates[i][1], c[1]))
    worst = min(ciede2000(a[1], b[1]) for i, a in enumerate(chosen) for b in chosen[:i])
    for rgb, _ in chosen:
        print("#%02x%02x%02x" % rgb)
    print("smallest CIEDE2000 between two:", round(worst, 2), file=sys.stderr)


if __name__ == "__main__":
    main()
