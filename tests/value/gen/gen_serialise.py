#!/usr/bin/env python3
"""Writes ../data/serialise.txt, the written form of the values that
tests/value/serialise_test.cpp serialises.

The form is re-implemented here from its description, independently of the
C++ code: each item little-endian through Python's struct module, placed at
the next multiple of the buffer's alignment (padding bytes zero); the kind
word as a signed 32-bit item; number and bool a double; string the text and
a zero byte; array the row count, then per row its length and each cell;
pointer and int64 64 bits; int32 32 bits; other kinds the word alone.

Lines: <case name> <alignment> <hex bytes>. Standard library only."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "serialise.txt")


class Stream:
    def __init__(self, alignment):
        self.alignment = alignment
        self.data = bytearray()

    def item(self, raw):
        pad = -len(self.data) % self.alignment
        self.data += bytes(pad) + raw

    def s32(self, n):
        self.item(struct.pack("<i", n))

    def u32word(self, n):
        self.item(struct.pack("<I", n))

    def f64(self, d):
        self.item(struct.pack("<d", d))

    def u64(self, n):
        self.item(struct.pack("<Q", n % 2**64))

    def text(self, t):
        self.item(t.encode() + b"\0")


# Values: ("number", d), ("bool", d), ("string", text), ("int32", n),
# ("int64", n), ("ptr", n), ("array", rows or None), ("word", kind word).
KINDS = {"number": 0, "string": 1, "array": 2, "ptr": 3, "int32": 7, "int64": 10, "bool": 13}


def write(s, value):
    kind, payload = value
    if kind == "word":
        s.u32word(payload)
        return
    s.s32(KINDS[kind])
    if kind in ("number", "bool"):
        s.f64(payload)
    elif kind == "string":
        s.text(payload)
    elif kind == "array":
        rows = payload or []
        s.s32(len(rows))
        for row in rows:
            s.s32(len(row))
            for cell in row:
                write(s, cell)
    elif kind in ("ptr", "int64"):
        s.u64(payload)
    elif kind == "int32":
        s.s32(payload)


CASES = [
    ("number", 1, ("number", 2.5)),
    ("negative_zero", 1, ("number", -0.0)),
    ("bool", 1, ("bool", 1.0)),
    ("string", 1, ("string", "abc")),
    ("empty_string", 1, ("string", "")),
    ("int32", 1, ("int32", -7)),
    ("int64", 1, ("int64", 2**40 + 5)),
    ("int64_min", 1, ("int64", -2**63)),
    ("pointer", 1, ("ptr", 0x1234)),
    ("undefined", 1, ("word", 5)),
    ("vec3", 1, ("word", 4)),
    ("null", 1, ("word", 12)),
    ("unset", 1, ("word", 0x00FFFFFF)),
    ("two_rows", 1, ("array", [[("number", 7.25)], []])),
    ("no_record", 1, ("array", None)),
    ("nested", 1, ("array", [[("string", "x"), ("array", [[("int64", 1)]])]])),
    ("aligned", 8, ("array", [[("string", "ab"), ("number", 1.5), ("int32", 3)]])),
    ("aligned_number", 4, ("number", 2.5)),
]

with open(OUT, "w") as out:
    for name, alignment, value in CASES:
        s = Stream(alignment)
        write(s, value)
        out.write("%s %d %s\n" % (name, alignment, s.data.hex()))
