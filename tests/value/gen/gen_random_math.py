#!/usr/bin/env python3
"""Prints the tables of tests/value/random_math_builtins_test.cpp, worked out
here apart from the code under test:
  - the first 20 results of random, random_range, irandom and irandom_range
    after a fixed seed, drawn from gen_random.py's WELL512 and turned into
    results by the rules of the built-ins (the 63-bit draw is the first
    output as low word and the second, top bit cleared, as high word);
  - the seed that randomize folds from a clock reading;
  - round (Python's round is ties-to-even);
  - the single-precision trigonometry, with float32 emulated through struct;
  - the double-precision arithmetic.
Paste the printed rows over the tables of the same names. Standard library
only; deterministic."""

import math
import struct

from gen_random import Well512

M32 = 0xFFFFFFFF


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def lit(x):
    if math.isnan(x):
        return "kNaN"
    if math.isinf(x):
        return "kInf" if x > 0 else "-kInf"
    r = repr(float(x))
    return r if ("." in r or "e" in r or "inf" in r) else r + ".0"


def draw63(g):
    lo = g.next()
    hi = g.next() & 0x7FFFFFFF
    return (hi << 32) | lo


def random_seq(seed, x, n=20):
    g = Well512(seed)
    return [x * (g.next() / 4294967296.0) for _ in range(n)]


def random_range_seq(seed, a, b, n=20):
    g = Well512(seed)
    out = []
    for _ in range(n):
        f = g.next() / 4294967296.0
        out.append((b - a) * f + a if a < b else (a - b) * f + b)
    return out


def irandom_seq(seed, n, count=20):
    g = Well512(seed)
    m = abs(n) + 1
    out = []
    for _ in range(count):
        r = draw63(g) % m
        out.append(r if n >= 0 else -r)
    return out


def irandom_range_seq(seed, a, b, count=20):
    g = Well512(seed)
    low, high = min(a, b), max(a, b)
    return [low + draw63(g) % (high - low + 1) for _ in range(count)]


def choose_seq(seed, count_args, n=20):
    g = Well512(seed)
    return [g.next() % count_args for _ in range(n)]


def script_random_seq(seed, n, count=20):
    g = Well512(seed)
    out = []
    for _ in range(count):
        r = draw63(g)
        out.append(0 if n == 0 else (r % abs(n)) * (1 if n > 0 else -1))
    return out


class I64(int):
    """An argument passed as an int64 value rather than a number."""


INT64_MIN = -(1 << 63)
INT64_MAX = (1 << 63) - 1


def arg(a):
    if isinstance(a, I64):
        return "Int64(%s)" % ("INT64_MIN" if a == INT64_MIN else "INT64_MAX" if a == INT64_MAX else "%dLL" % a)
    return lit(float(a))


def fold(t):
    t &= (1 << 64) - 1
    lo, hi = t & M32, t >> 32
    rot = ((lo << 16) | (lo >> 16)) & M32
    return rot ^ ((hi + lo) & M32)


def round_ties_even(x):
    if not math.isfinite(x):
        return -2147483648
    r = round(x)
    return r if -2147483648 <= r <= 2147483647 else -2147483648


DEG = f32(math.pi / 180)
RAD = f32(180 / math.pi)


def snap(r):
    r = f32(r)
    return 0.0 if abs(r) < f32(1e-5) else r


TRIG = {
    "sin": lambda x: snap(math.sin(f32(x))),
    "cos": lambda x: snap(math.cos(f32(x))),
    "tan": lambda x: snap(math.tan(f32(x))),
    "arcsin": lambda x: snap(math.asin(f32(x))),
    "arccos": lambda x: snap(math.acos(f32(x))),
    "arctan": lambda x: snap(math.atan(f32(x))),
    "dsin": lambda x: snap(math.sin(f32(f32(x) * DEG))),
    "dcos": lambda x: snap(math.cos(f32(f32(x) * DEG))),
    "dtan": lambda x: snap(math.tan(f32(f32(x) * DEG))),
    "darcsin": lambda x: snap(f32(math.asin(f32(x))) * RAD),
    "darccos": lambda x: snap(f32(math.acos(f32(x))) * RAD),
    "darctan": lambda x: snap(f32(math.atan(f32(x))) * RAD),
}
TRIG2 = {
    "arctan2": lambda y, x: snap(math.atan2(f32(y), f32(x))),
    "darctan2": lambda y, x: snap(f32(math.atan2(f32(y), f32(x))) * RAD),
}
PI_F = 3.1415927410125732  # the constant pi, single precision

TRIG_CASES = [
    ("sin", [PI_F]), ("sin", [0.5]), ("sin", [-2.0]), ("sin", [0.0]),
    ("cos", [PI_F / 2]), ("cos", [1.0]), ("cos", [PI_F]),
    ("tan", [PI_F]), ("tan", [0.75]), ("tan", [-1.2]),
    ("arcsin", [0.5]), ("arcsin", [1.0]), ("arcsin", [-0.25]), ("arcsin", [0.0]),
    ("arccos", [1.0]), ("arccos", [-1.0]), ("arccos", [0.3]),
    ("arctan", [1.0]), ("arctan", [-3.0]), ("arctan", [5e-6]),
    ("arctan2", [1.0, 1.0]), ("arctan2", [1.0, -1.0]), ("arctan2", [-1.0, -1.0]), ("arctan2", [-1.0, 1.0]),
    ("arctan2", [0.0, -1.0]), ("arctan2", [2.0, 0.0]),
    ("dsin", [30.0]), ("dsin", [180.0]), ("dsin", [270.0]), ("dsin", [-45.0]),
    ("dcos", [90.0]), ("dcos", [60.0]), ("dcos", [270.0]), ("dcos", [135.0]),
    ("dtan", [45.0]), ("dtan", [180.0]), ("dtan", [-30.0]),
    ("darcsin", [1.0]), ("darcsin", [0.5]), ("darcsin", [-1.0]),
    ("darccos", [0.0]), ("darccos", [1.0]), ("darccos", [-0.5]),
    ("darctan", [1.0]), ("darctan", [-1e9]),
    ("darctan2", [1.0, 1.0]), ("darctan2", [1.0, -1.0]), ("darctan2", [-1.0, -1.0]), ("darctan2", [-1.0, 1.0]),
    ("darctan2", [0.0, -5.0]), ("darctan2", [-3.0, 0.0]),
]

ROUND_CASES = [0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, 2.4999999999999996, 2.5000000000000004, -7.5,
               1e9 + 0.5, 2147483647.0, 2147483647.4, 2147483647.5, -2147483648.5, -2147483648.6, 3e9, -3e9,
               float("nan"), float("inf")]

LOG2E = 1.4426950408889634
ARITH_CASES = [
    ("abs", [-3.25], 3.25),
    ("floor", [-1.5], math.floor(-1.5)),
    ("floor", [2.999], math.floor(2.999)),
    ("ceil", [-1.5], math.ceil(-1.5)),
    ("ceil", [2.001], math.ceil(2.001)),
    ("sign", [-7.0], -1.0), ("sign", [0.0], 0.0), ("sign", [-0.0], 0.0), ("sign", [1e-300], 1.0),
    ("frac", [-1.25], math.fmod(-1.25, 1.0)), ("frac", [3.75], math.fmod(3.75, 1.0)),
    ("sqrt", [2.0], math.sqrt(2.0)), ("sqrt", [0.0], 0.0),
    ("sqr", [-1.5], 2.25),
    ("exp", [1.0], math.exp(1.0)), ("exp", [-2.0], math.exp(-2.0)),
    ("ln", [10.0], math.log(10.0)), ("ln", [0.0], float("-inf")),
    ("log2", [8.0], math.log(8.0) * LOG2E), ("log2", [10.0], math.log(10.0) * LOG2E),
    ("log10", [1000.0], math.log10(1000.0)), ("log10", [2.0], math.log10(2.0)),
    ("degtorad", [180.0], 180.0 * 0.017453293005625408),
    ("degtorad", [45.0], 45.0 * 0.017453293005625408),
    ("radtodeg", [1.0], 57.29577791868205),
    ("radtodeg", [PI_F], PI_F * 57.29577791868205),
    ("power", [2.0, 10.0], 1024.0), ("power", [9.0, 0.5], 3.0), ("power", [-8.0, 1.0 / 3.0], float("nan")),
    ("logn", [2.0, 1024.0], math.log(1024.0) / math.log(2.0)),
    ("logn", [10.0, 5.0], math.log(5.0) / math.log(10.0)),
    ("logn", [1.0, 5.0], float("inf")),  # ln 5 / ln 1: a positive number over +0
]


def main():
    print("// kRandomSequences")
    for name, seed, args, values in [
        ("random", 12345, [100.0], random_seq(12345, 100.0)),
        ("random_range", 42, [-5.0, 17.5], random_range_seq(42, -5.0, 17.5)),
        ("random_range", 42, [10.0, 0.0], random_range_seq(42, 10.0, 0.0)),
        ("irandom", 2024, [6], irandom_seq(2024, 6)),
        ("irandom", 2024, [-6], irandom_seq(2024, -6)),
        ("irandom", 99, [10 ** 12], irandom_seq(99, 10 ** 12)),
        ("irandom_range", 42, [7, -3], irandom_range_seq(42, 7, -3)),
        ("irandom_range", 0xDEADBEEF, [1000, 2000], irandom_range_seq(0xDEADBEEF, 1000, 2000)),
    ]:
        print('    {"%s", %du, {%s},' % (name, seed, ", ".join(arg(a) for a in args)))
        print("     {%s}}," % ", ".join(lit(float(v)) for v in values))
    print("// kExtremeSequences")
    nan = float("nan")
    for name, seed, args, values in [
        # NaN reads as the smallest int64: |n| + 1 is 2^63 + 1, above every draw.
        ("irandom", 3, [nan], irandom_seq(3, INT64_MIN, 5)),
        ("irandom", 3, [I64(INT64_MAX)], irandom_seq(3, INT64_MAX, 5)),
        ("irandom_range", 4, [nan, 9.2e18], irandom_range_seq(4, INT64_MIN, 9200000000000000000, 5)),
        # The whole 64-bit range: the width wraps to 0, every draw lies inside.
        ("irandom_range", 4, [I64(INT64_MIN), I64(INT64_MAX)], irandom_range_seq(4, INT64_MIN, INT64_MAX, 5)),
        ("irandom_range", 4, [I64(INT64_MAX), I64(INT64_MAX)], irandom_range_seq(4, INT64_MAX, INT64_MAX, 5)),
    ]:
        print('    {"%s", %du, {%s},' % (name, seed, ", ".join(arg(a) for a in args)))
        print("     {%s}}," % ", ".join(lit(float(v)) for v in values))
    print("// kChooseIndexes (seed 7, five arguments)")
    print("    %s" % ", ".join(str(i) for i in choose_seq(7, 5)))
    print("// kScriptRandom (iScript_Random)")
    for seed, n in [(5, -10), (5, 10 ** 15), (6, 1)]:
        print("    {%du, %dLL, {%s}}," % (seed, n, ", ".join("%dLL" % v for v in script_random_seq(seed, n))))
    print("// kClockSeeds")
    for t in [0, 1, 0x12345678, 0x0000000100000000, 1700000000123456, 0x7FFFFFFFFFFFFFFF, 1 << 63]:
        print("    {%s, %du}," % ("%dLL" % t if t < (1 << 63) else "INT64_MIN", fold(t)))
    print("// kRoundCases")
    for x in ROUND_CASES:
        print("    {%s, %d.0}," % (lit(x), round_ties_even(x)))
    print("// kTrigCases")
    for name, args in TRIG_CASES:
        fn = TRIG2[name] if name in TRIG2 else TRIG[name]
        print('    {"%s", {%s}, %s},' % (name, ", ".join(lit(a) for a in args), lit(fn(*args))))
    print("// kArithmeticCases")
    for name, args, want in ARITH_CASES:
        print('    {"%s", {%s}, %s},' % (name, ", ".join(lit(a) for a in args), lit(want)))


if __name__ == "__main__":
    main()
