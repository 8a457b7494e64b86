#!/usr/bin/env python3
"""Writes ../data/string_format.txt, the reference table for string_format.

string_format(value, total, decimals) prints value as C's '%*.*f' does with
the width total + decimals and the precision decimals (a negative width pads
on the right, a negative precision prints no decimals). Python's own
'%*.*f' formatting gives the expected text, independently of the C++ code:
it rounds correctly from the exact binary value, as glibc's printf does.

Lines: <16 hex digits of the double> <total> <decimals> |<text>|
Standard library only; deterministic (fixed seed)."""

import os
import random
import struct

SEED = 20240612
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")


def double_to_bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def main():
    values = [
        0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1 / 3, -2 / 3,
        3.141592653589793, -3.14159, 9.995, 99.5, 0.05, 1e-7, 1e-300, 5e-324,
        123456789.123, -1e15, 2.0 ** 53 + 2, 1e22, 1e300, -1e300,
        1.7976931348623157e308, float("nan"), float("inf"), float("-inf"),
    ]
    rng = random.Random(SEED)
    for _ in range(8):
        # Spread over the whole exponent range, both signs.
        values.append(rng.choice((-1, 1)) * rng.random() * 10.0 ** rng.randint(-20, 40))
    totals = [-12, -1, 0, 1, 3, 8, 25, 260]
    decimals_list = [-3, 0, 1, 2, 6, 15, 40]
    lines = []
    for value in values:
        for total in totals:
            for decimals in decimals_list:
                width = total + decimals
                # Python takes a negative precision as 0, the reading chosen.
                text = "%*.*f" % (width, max(decimals, 0), value)
                lines.append("%016x %d %d |%s|" % (double_to_bits(value), total, decimals, text))
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "string_format.txt"), "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
