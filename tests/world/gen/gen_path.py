#!/usr/bin/env python3
"""Writes path_cases.inc, the reference table of tests/world/path_test.cpp.

Each case is a path (kind, closed flag, precision, control points x, y,
speed) with its internal point count, length, travel time and the position
and speed at a list of fractions. The values are worked out here from the
path rules alone, apart from the code under test: straight paths join the
control points (closed ones return to the first); smooth paths subdivide
each piece between the midpoints of consecutive legs as a quadratic curve
split at its half, down to the precision, never splitting a control leg of
4 pixels or less; each segment's time is its length over the average of
its end speeds divided by 100; a fraction t is the point at t times the
length along the internal points. Every step is rounded to single
precision as the runner keeps it. Standard library only; deterministic.
Run it from this folder: python3 gen_path.py > path_cases.inc"""

import math
import struct


def f(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def avg(a, b):
    return tuple(f(f(p + q) / 2) for p, q in zip(a, b))


def piece(depth, p1, p2, p3, out):
    if depth == 0:
        return
    m = tuple(f(f(f(a + f(2 * b)) + c) / 4) for a, b, c in zip(p1, p2, p3))
    def leg(a, b):
        dx = f(a[0] - b[0])
        dy = f(a[1] - b[1])
        return f(f(dx * dx) + f(dy * dy))
    if leg(p1, p2) > 16:
        piece(depth - 1, p1, avg(p1, p2), m, out)
    out.append(m)
    if leg(p2, p3) > 16:
        piece(depth - 1, m, avg(p2, p3), p3, out)


def internal(kind, closed, precision, pts):
    n = len(pts)
    if kind != 1:
        out = list(pts)
        if closed and n > 0:
            out.append(pts[0])
        return out
    out = []
    if n == 0:
        return out
    c = 1 if closed else 0
    if not closed:
        out.append(pts[0])
    for i in range(0, n + 2 * c - 2):
        a, b, d = pts[i % n], pts[(i + 1) % n], pts[(i + 2) % n]
        piece(precision, avg(a, b), b, avg(b, d), out)
    if closed:
        if out:
            out.append(out[0])
    else:
        out.append(pts[n - 1])
    return out


def lengths(points):
    ls = [0.0]
    time = 0.0
    for i in range(1, len(points)):
        dx = f(points[i][0] - points[i - 1][0])
        dy = f(points[i][1] - points[i - 1][1])
        d = f(math.sqrt(f(f(dx * dx) + f(dy * dy))))
        ls.append(f(ls[-1] + d))
        time = f(time + f(d / f(f(points[i][2] + points[i - 1][2]) * f(0.005))))
    return ls, time


def position(points, ls, t):
    if not points:
        return (0.0, 0.0, 100.0)
    length = ls[-1]
    if len(points) == 1 or length == 0:
        return points[0]
    t = f(t)
    if not t >= 0:
        t = 0.0
    if t > 1:
        t = 1.0
    if t == 0:
        return points[0]
    if t == 1:
        return points[-1]
    d = f(length * t)
    i = 0
    while i < len(points) - 2 and d >= ls[i + 1]:
        i += 1
    if ls[i] == ls[i + 1]:
        return points[i]
    fr = f(f(d - ls[i]) / f(ls[i + 1] - ls[i]))
    return tuple(f(a + f(fr * f(b - a))) for a, b in zip(points[i], points[i + 1]))


FRACTIONS = [-3, 0, 0.1, 0.25, 0.5, 0.7, 0.9, 1, 7]

CASES = [
    ("StraightOpenCorner", 0, False, 4, [(0, 0, 100), (100, 0, 100), (100, 100, 50)]),
    ("StraightClosedTriangle", 0, True, 4, [(0, 0, 100), (30, 40, 50), (60, 0, 100)]),
    ("SmoothOpenCornerPrecision3", 1, False, 3, [(0, 0, 100), (100, 0, 100), (100, 100, 100)]),
    ("SmoothClosedSquarePrecision2", 1, True, 2, [(0, 0, 100), (64, 0, 50), (64, 64, 100), (0, 64, 200)]),
    ("SmoothOpenZigzagPrecision4", 1, False, 4, [(10, 10, 100), (50, 90, 80), (90, 10, 120), (130, 90, 100)]),
    ("SmoothShortLegsStayWhole", 1, False, 8, [(0, 0, 100), (3, 0, 100), (3, 3, 100)]),
]


def num(x):
    return repr(float(f(x))) + "f"


def main():
    print("// Written by gen_path.py; do not edit.")
    for name, kind, closed, precision, pts in CASES:
        pts = [tuple(f(v) for v in p) for p in pts]
        points = internal(kind, closed, precision, pts)
        ls, time = lengths(points)
        print("{\"%s\", %d, %s, %d," % (name, kind, "true" if closed else "false", precision))
        print(" {" + ", ".join("{%s, %s, %s}" % tuple(num(v) for v in p) for p in pts) + "},")
        print(" %d, %s, %s," % (len(points), num(ls[-1] if ls else 0), num(time)))
        rows = []
        for t in FRACTIONS:
            x, y, s = position(points, ls, t)
            rows.append("{%s, %s, %s, %s}" % (num(t), num(x), num(y), num(s)))
        print(" {" + ",\n  ".join(rows) + "}},")


if __name__ == "__main__":
    main()
