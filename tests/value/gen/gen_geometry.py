#!/usr/bin/env python3
"""Prints the tables of tests/value/geometry_builtins_test.cpp, worked out
here apart from the code under test. Single precision is emulated by
rounding every intermediate result to float32 through struct (a float32
sum, product, quotient or square root computed in double and rounded once
is the float32 result). Paste the printed rows over the tables of the same
names. Standard library only; deterministic."""

import math
import struct


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def lit(x):
    if math.isnan(x):
        return "kNaN"
    r = repr(float(x))
    return r if ("." in r or "e" in r) else r + ".0"


DEG = f32(math.pi / 180)  # 0.0174532924
RAD = f32(180 / math.pi)  # 57.2957764


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def point_distance(x1, y1, x2, y2):
    dx, dy = sub(f32(x2), f32(x1)), sub(f32(y2), f32(y1))
    return f32(math.sqrt(add(mul(dx, dx), mul(dy, dy))))


def point_distance_3d(x1, y1, z1, x2, y2, z2):
    dx, dy, dz = sub(f32(x2), f32(x1)), sub(f32(y2), f32(y1)), sub(f32(z2), f32(z1))
    return f32(math.sqrt(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz))))


def point_direction(x1, y1, x2, y2):
    dx, dy = sub(f32(x2), f32(x1)), sub(f32(y2), f32(y1))
    if dx == 0:
        return 270.0 if dy > 0 else (90.0 if dy < 0 else 0.0)
    d = mul(f32(math.atan2(dy, dx)), RAD)
    return sub(360.0, d) if d > 0 else -d


def cut(v):
    whole = float(math.trunc(v))
    return whole if abs(f32(v - whole)) < f32(1e-4) else v


def lengthdir_x(length, direction):
    return cut(mul(f32(math.cos(mul(f32(direction), DEG))), f32(length)))


def lengthdir_y(length, direction):
    return cut(mul(f32(math.sin(mul(f32(direction), -DEG))), f32(length)))


def angle_difference(a, b):
    d = sub(f32(a), f32(b))
    return sub(f32(math.fmod(add(f32(math.fmod(d, 360.0)), 540.0), 360.0)), 180.0)


def dot(x1, y1, x2, y2):
    return x1 * x2 + y1 * y2


def dot3(x1, y1, z1, x2, y2, z2):
    return (x1 * x2 + y1 * y2) + z1 * z2


def recip_len(*v):
    s = 0.0
    for c in v:
        s = add(s, mul(c, c))
    root = f32(math.sqrt(s))
    return float("inf") if root == 0 else f32(1.0 / root)


def times(a, b):
    if (a == 0 and math.isinf(b)) or (b == 0 and math.isinf(a)):
        return float("nan")
    return mul(a, b)


def dot_normalised(x1, y1, x2, y2):
    x1, y1, x2, y2 = map(f32, (x1, y1, x2, y2))
    d = add(mul(x1, x2), mul(y1, y2))
    return times(times(d, recip_len(x1, y1)), recip_len(x2, y2))


def dot3_normalised(x1, y1, z1, x2, y2, z2):
    x1, y1, z1, x2, y2, z2 = map(f32, (x1, y1, z1, x2, y2, z2))
    d = add(add(mul(x1, x2), mul(y1, y2)), mul(z1, z2))
    return times(times(d, recip_len(x1, y1, z1)), recip_len(x2, y2, z2))


DIRECTION_CASES = [
    (0, 0, 1, 0), (0, 0, 0, -1), (0, 0, 0, 1), (0, 0, -1, 0), (5, 5, 5, 5),
    (0, 0, 1, -1), (0, 0, -1, -1), (0, 0, -1, 1), (0, 0, 1, 1),
    (10, 20, 13, 16), (10, 20, 7, 16), (10, 20, 7, 24), (10, 20, 13, 24),
    (0, 0, 1000, -1), (0, 0, -1000, 1e-3), (100.5, -3.25, -2.75, 40.125),
]
DISTANCE_CASES = [(0, 0, 3, 4), (7.5, -2, 7.5, -2), (1, 1, 2, 2), (-100.25, 3, 50.5, -70.125), (0, 0, 1e-20, 0)]
DISTANCE3_CASES = [(0, 0, 0, 1, 2, 2), (1, 2, 3, 1, 2, 3), (-1.5, 2.25, 10, 4, -7, 0.5)]
LENGTHDIR_CASES = [(10, 0), (10, 90), (10, 180), (10, 270), (10, 45), (3, 30), (7, 60), (5.00001, 0),
                   (4.99999, 0), (100, 1), (-8, 135), (2.5, 359)]
ANGLE_CASES = [(10, 350), (350, 10), (180, 0), (0, 180), (90, 0), (0, 90), (-30, 30), (725, 0), (-725, 0),
               (190.5, -10.25), (1e-3, 0)]
DOT_CASES = [(1, 2, 3, 4), (0.1, 0.2, 0.3, 0.4), (-1.5, 2, 1e10, 1e-10)]
DOT3_CASES = [(1, 2, 3, 4, 5, 6), (0.1, 0.2, 0.3, 0.4, 0.5, 0.6)]
DOTN_CASES = [(1, 0, 0, 1), (3, 4, 3, 4), (1, 0, -2, 0), (0.1, 0.2, 0.3, 0.4), (1, 0, 0, 0), (2, 1, -1, 3)]
DOT3N_CASES = [(1, 2, 3, 4, 5, 6), (0.1, 0.2, 0.3, 0.4, 0.5, 0.6), (0, 0, 0, 1, 1, 1), (1, 0, 0, 0, 0, -5)]


def row(args, want):
    return "    {{%s}, %s}," % (", ".join(lit(float(a)) for a in args), lit(want))


def main():
    print("// kDistanceCases")
    for c in DISTANCE_CASES:
        print(row(c, point_distance(*c)))
    print("// kDistance3DCases")
    for c in DISTANCE3_CASES:
        print(row(c, point_distance_3d(*c)))
    print("// kDirectionCases")
    for c in DIRECTION_CASES:
        print(row(c, point_direction(*c)))
    print("// kLengthDirXCases")
    for c in LENGTHDIR_CASES:
        print(row(c, lengthdir_x(*c)))
    print("// kLengthDirYCases")
    for c in LENGTHDIR_CASES:
        print(row(c, lengthdir_y(*c)))
    print("// kAngleDifferenceCases")
    for c in ANGLE_CASES:
        print(row(c, angle_difference(*c)))
    print("// kDotCases")
    for c in DOT_CASES:
        print(row(c, dot(*c)))
    print("// kDot3DCases")
    for c in DOT3_CASES:
        print(row(c, dot3(*c)))
    print("// kDotNormalisedCases")
    for c in DOTN_CASES:
        print(row(c, dot_normalised(*c)))
    print("// kDot3DNormalisedCases")
    for c in DOT3N_CASES:
        print(row(c, dot3_normalised(*c)))


if __name__ == "__main__":
    main()
