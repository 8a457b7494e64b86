#!/usr/bin/env python3
"""Writes ../data/number_text.txt and ../data/number_text_ndig.txt, the
reference tables for g_dfmt.

The digits come from Python itself, independently of the C++ code:
- shortest round-trip digits (ndig 0): repr(), which is David Gay's dtoa in
  mode 0;
- ndig significant digits (ndig > 0): '%.*e' formatting, Gay's dtoa in mode 2
  (correctly rounded).
The layout rule of g_dfmt is applied here in Python.

number_text.txt lines:      <16 hex digits of the double> <text>
number_text_ndig.txt lines: <16 hex digits> <ndig> <text>
Standard library only; deterministic (fixed seed)."""

import math
import os
import random
import struct

SEED = 20240611
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")


def bits_to_double(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def double_to_bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def parse_decimal(text):
    """'1.2345e-07' / '123.5' / '5e-324' -> (digit string without leading or
    trailing zeros, e) with value = 0.d1d2...dk x 10^e."""
    mantissa, _, exp = text.partition("e")
    exp = int(exp) if exp else 0
    intpart, _, frac = mantissa.partition(".")
    digits = intpart + frac
    # value = 0.<digits> x 10^(len(intpart) + exp)
    e = len(intpart) + exp
    stripped = digits.lstrip("0")
    e -= len(digits) - len(stripped)
    stripped = stripped.rstrip("0")
    assert stripped, text
    return stripped, e


def layout(negative, digits, e):
    k = len(digits)
    out = "-" if negative else ""
    if e < -5 or e > k + 20:
        out += digits[0]
        if k > 1:
            out += "." + digits[1:]
        out += "e" + ("-%d" % (1 - e) if e <= 0 else "+%d" % (e - 1))
    elif e <= 0:
        out += "0." + "0" * (-e) + digits
    else:
        if e < k:
            out += digits[:e] + "." + digits[e:]
        else:
            out += digits + "0" * (e - k)
    return out


def special(bits):
    x = bits_to_double(bits)
    negative = bool(bits >> 63)
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "-Infinity" if negative else "Infinity"
    if x == 0.0:
        return "-0" if negative else "0"
    return None


def expected_shortest(bits):
    s = special(bits)
    if s is not None:
        return s
    x = bits_to_double(bits)
    r = repr(abs(x))
    digits, e = parse_decimal(r)
    return layout(x < 0, digits, e)


def expected_ndig(bits, ndig):
    s = special(bits)
    if s is not None:
        return s
    x = bits_to_double(bits)
    r = "%.*e" % (ndig - 1, abs(x))
    digits, e = parse_decimal(r)
    return layout(x < 0, digits, e)


def collect(rng):
    values = []  # bit patterns, in order, duplicates removed at the end

    def add(x):
        values.append(double_to_bits(x))

    def add_bits(b):
        values.append(b & 0xFFFFFFFFFFFFFFFF)

    def add_with_neighbours(x):
        add(x)
        add(math.nextafter(x, math.inf))
        add(math.nextafter(x, -math.inf))

    # Specials: NaN patterns (quiet, signalling, negative), infinities, zeros.
    for b in (0x7FF8000000000000, 0xFFF8000000000000, 0x7FF0000000000001,
              0x7FFFFFFFFFFFFFFF, 0xFFF0000000000001, 0x7FF4000000000000,
              0x7FF0000000000000, 0xFFF0000000000000,
              0x0000000000000000, 0x8000000000000000):
        add_bits(b)

    # The section's examples and the layout boundaries.
    for x in (0.5, 1.5, 100.0, 123.456, 0.000001, 0.0000001, 1.5e-7, 1e20, 1e21,
              1e300, 1.23e22, 0.1, 1 / 3, 2 / 3, -2.5, 1.0, -1.0, 2.0, 10.0,
              0.00001, 0.0000015, 0.000001234, 0.00000999, 0.0000099999,
              1e-5, 1e-6, 1e-7, 1.2e-6, 9.99e-7,
              1.5e20, 1.5e21, 1.5e22, 1.25e22, 1.2345e25, 1.2345e26, 123e20,
              1e19, 99999999999999999999.0, 123456789012345678901234.0,
              1.7976931348623157e308, 2.2250738585072014e-308, 5e-324,
              2.225073858507201e-308, 4.9406564584124654e-324,
              9007199254740992.0, 9007199254740993.0, 4294967296.0, 4294967295.0,
              2147483647.0, -2147483648.0, 0.30000000000000004, 1e23, 8.41e21,
              5e-7, 3.14159, math.pi, math.e, 1e-300, 1e308, 1e-323):
        add(x)
        add(-x)

    # For every e from -12 to 40 and every k from 1 to 17: numbers
    # 0.d1..dk x 10^e with random digits (the layout boundaries -5/-6 and
    # k+20/k+21 for every k).
    for e in range(-12, 41):
        for k in range(1, 18):
            for _ in range(3):
                d = str(rng.randint(1, 9))
                if k > 1:
                    mid = "".join(str(rng.randint(0, 9)) for _ in range(k - 2))
                    d += mid + str(rng.randint(1, 9))
                x = float("0.%se%d" % (d, e))
                add(x)
                if rng.random() < 0.3:
                    add(-x)

    # Powers of ten over the whole range, with their neighbours.
    for p in range(-323, 309):
        add_with_neighbours(float("1e%d" % p))
    # Powers of two over the whole range, with their neighbours (the
    # asymmetric rounding interval at the bottom of each binade).
    for p in range(-1074, 1024):
        add_with_neighbours(math.ldexp(1.0, p))

    # Subnormals: smallest, largest, random; smallest normal.
    add_bits(0x0000000000000001)
    add_bits(0x0000000000000002)
    add_bits(0x0000000000000003)
    add_bits(0x000FFFFFFFFFFFFF)
    add_bits(0x000FFFFFFFFFFFFE)
    add_bits(0x0010000000000000)
    add_bits(0x800FFFFFFFFFFFFF)
    add_bits(0x8000000000000001)
    for _ in range(400):
        add_bits(rng.getrandbits(52) | (rng.getrandbits(1) << 63))
    for _ in range(100):
        add_bits(rng.getrandbits(rng.randint(1, 20)))

    # Integers of many sizes (1 to 64 bits), both signs.
    for nbits in range(1, 65):
        for _ in range(20):
            n = rng.getrandbits(nbits) | (1 << (nbits - 1))
            add(float(n))
            if rng.random() < 0.5:
                add(-float(n))
    for n in range(0, 1001):
        add(float(n))
    for n in range(0, 200):
        add(float(-n))

    # Short decimals as games write them.
    for n in range(1, 1001):
        add(n / 10)
        add(n / 100)
        add(n / 1000)
    for _ in range(500):
        add(round(rng.uniform(-10000, 10000), rng.randint(0, 6)))

    # Single-precision values widened to double (positions, angles).
    for _ in range(800):
        f = struct.unpack("<f", struct.pack("<I", rng.getrandbits(32)))[0]
        if math.isfinite(f):
            add(f)
    for _ in range(200):
        f = struct.unpack("<f", struct.pack("<f", rng.uniform(-2000, 2000)))[0]
        add(f)

    # Quotients and other arithmetic results.
    for _ in range(300):
        a = rng.randint(1, 10000)
        b = rng.randint(1, 10000)
        add(a / b)
        add(math.sqrt(a) * b)

    # Random 64-bit patterns, excluding NaN and the infinities.
    count = 0
    while count < 6000:
        b = rng.getrandbits(64)
        if (b >> 52) & 0x7FF == 0x7FF:
            continue
        add_bits(b)
        count += 1
    # Random exponents with random fractions, biased to the middle range.
    for _ in range(1500):
        exp = rng.randint(1023 - 120, 1023 + 120)
        b = (rng.getrandbits(1) << 63) | (exp << 52) | rng.getrandbits(52)
        add_bits(b)

    seen = set()
    unique = []
    for b in values:
        if b not in seen:
            seen.add(b)
            unique.append(b)
    return unique


def main():
    rng = random.Random(SEED)
    values = collect(rng)
    os.makedirs(DATA, exist_ok=True)
    path = os.path.join(DATA, "number_text.txt")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("# g_dfmt(ndig 0, size 256): <double bits in hex> <text>\n")
        f.write("# generated by tests/value/gen/gen_number_text.py from Python's repr\n")
        for b in values:
            f.write("%016X %s\n" % (b, expected_shortest(b)))

    # ndig > 0: a subset of the values with every digit count 1..20 and a few
    # larger ones.
    path = os.path.join(DATA, "number_text_ndig.txt")
    picks = values[:200] + rng.sample(values, 400)
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("# g_dfmt(ndig, size 256): <double bits in hex> <ndig> <text>\n")
        f.write("# generated by tests/value/gen/gen_number_text.py from Python's '%.*e'\n")
        for b in picks:
            for ndig in list(range(1, 21)) + [25, 40]:
                f.write("%016X %d %s\n" % (b, ndig, expected_ndig(b, ndig)))
    print("wrote %d values" % len(values))


if __name__ == "__main__":
    main()
