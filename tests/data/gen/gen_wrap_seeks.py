#!/usr/bin/env python3
"""Prints the far wrap-seek table of tests/data/buffer_test.cpp. A wrap
buffer is modelled as a position in an endless stream: a relative seek adds
to it without bounds (Python integers), the cursor is that position modulo
the size, and the wrap offset is the stream's start of the current lap
modulo the alignment. The byte written next goes to the first position at
or after the cursor that is a multiple of the alignment in the stream."""

INT32_MAX = 2**31 - 1
INT32_MIN = -2**31

# (size, alignment, first relative seek, second relative seek)
cases = [
    (10, 1, 5, INT32_MAX),
    (10, 1, 5, INT32_MAX - 4),
    (10, 1, 5, INT32_MIN),
    (10, 1, 9, -INT32_MAX),
    (7, 1, 6, INT32_MAX),
    (6, 4, 5, INT32_MAX),
    (6, 4, 3, INT32_MAX - 1),
    (6, 4, 5, INT32_MIN),
    (1000, 8, 999, INT32_MAX),
]


def name(n):
    return {INT32_MAX: "INT32_MAX", INT32_MIN: "INT32_MIN", -INT32_MAX: "-INT32_MAX"}.get(
        n, "INT32_MAX - %d" % (INT32_MAX - n) if n > INT32_MAX - 100 else str(n))


for size, alignment, first, offset in cases:
    position = first + offset
    lap_start = position - position % size
    cursor, wrap = position % size, lap_start % alignment
    written = position + (-position % alignment)
    print("        {%d, %d, %d, %s, %d, %d, %d}," % (size, alignment, first, name(offset), cursor, wrap,
                                                   written % size))
