#!/usr/bin/env python3
"""ds text forms written by a writer independent of the runner, for
tests/data/ds_text_test.cpp.

A text form is the upper-case hexadecimal of a little-endian byte layout:
a 32-bit header (102 stack, 202 queue, 302 list, 402 map, 502 priority,
602 grid; one less for the older forms), the container's counts, and value
records (a 32-bit kind word and a payload by kind). Map entries come in
bucket order: bucket = hash AND 255, where the hash is the CRC-32 register
without the final inversion (zlib.crc32 XOR 0xFFFFFFFF) of a string key's
bytes or of a number key's 8 double bytes; insertion order within a bucket.

A cell that owns a nested map (list) is the record 0xA0000000 (0x60000000),
a 32-bit byte count, then the nested structure's own layout.

Each line of ../data/ds_texts.txt is "<kind> <name> <hex>". Names starting
with "bad_" are damaged texts that a reader must refuse.
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "ds_texts.txt")

NESTED_MAP = 0xA0000000
NESTED_LIST = 0x60000000


def u32(n):
    return struct.pack("<I", n & 0xFFFFFFFF)


def i32(n):
    return struct.pack("<i", n)


def i64(n):
    return struct.pack("<q", n)


def f64(d):
    return struct.pack("<d", d)


# Values: Python floats are reals, str texts, and tagged tuples the rest.
def Int32(n):
    return ("int32", n)


def Int64(n):
    return ("int64", n)


def Bool(b):
    return ("bool", 1.0 if b else 0.0)


UNDEFINED = ("undefined",)


def Array(*rows):
    return ("array", rows)


def NestedMap(entries):
    return ("nmap", entries)


def NestedList(values):
    return ("nlist", values)


def value(v):
    if isinstance(v, float):
        return u32(0) + f64(v)
    if isinstance(v, str):
        b = v.encode("utf-8")
        return u32(1) + u32(len(b)) + b
    tag = v[0]
    if tag == "int32":
        return u32(7) + i32(v[1])
    if tag == "int64":
        return u32(10) + i64(v[1])
    if tag == "bool":
        return u32(13) + f64(v[1])
    if tag == "undefined":
        return u32(5)
    if tag == "array":
        out = u32(2) + u32(len(v[1]))
        for row in v[1]:
            out += u32(len(row)) + b"".join(value(c) for c in row)
        return out
    if tag == "nmap":
        body = map_body(v[1])
        return u32(NESTED_MAP) + u32(len(body)) + body
    if tag == "nlist":
        body = list_body(v[1])
        return u32(NESTED_LIST) + u32(len(body)) + body
    raise ValueError(v)


def key_hash(k):
    data = k.encode("utf-8") if isinstance(k, str) else f64(k)
    return zlib.crc32(data) ^ 0xFFFFFFFF


def map_body(entries, header=402):
    ordered = sorted(enumerate(entries), key=lambda e: (key_hash(e[1][0]) & 255, e[0]))
    out = i32(header) + i32(len(entries))
    for _, (k, v) in ordered:
        out += value(k) + value(v)
    return out


def list_body(values, header=302):
    return i32(header) + i32(len(values)) + b"".join(value(v) for v in values)


def hexed(b):
    return b.hex().upper()


def cases():
    kinds = [1.5, "h\u00e9llo", UNDEFINED, Int32(-7), Int64((1 << 40) + 5), Bool(True),
             Array([1.0, "a"], [], [Int32(4)])]
    yield "stack", "stack_basic", i32(102) + i32(3) + value(1.0) + value("two") + value(Int64(3))
    # Three enqueued, one dequeued: the first enqueue grew the block to 16
    # slots, and never-used slots hold the real 0.
    yield "queue", "queue_leftover", (i32(202) + i32(3) + i32(1) + i32(16) +
                                      b"".join(value(float(n)) for n in [1, 2, 3] + [0] * 13))
    yield "list", "list_kinds", list_body(kinds)
    yield "map", "map_mixed", map_body([("a", 1.0), (2.0, "b"), ("zebra", Int64(7))])
    yield "priority", "priority_basic", i32(502) + i32(2) + value(3.0) + value(1.0) + value("x") + value("y")
    grid = i32(602) + i32(3) + i32(2)
    for x in range(3):
        for y in range(2):
            grid += value("s" if (x, y) == (1, 1) else float(x * 10 + y))
    yield "grid", "grid_3x2", grid
    yield "list", "list_nested", list_body([5.0, NestedMap([("k", "v")]), NestedList([1.0, 2.0])])
    yield "map", "map_nested", map_body([("inner", NestedMap([("n", 1.0)])), ("plain", 4.0)])

    # Read only: layouts the runner reads but no longer writes.
    yield "list", "list_301", (i32(301) + i32(4) + u32(0) + f64(2.5) + u32(1) + u32(3) + b"old" + u32(7) + u32(13))
    legacy = u32(0) + f64(4.5) + u32(0) + u32(1) + f64(0) + u32(3) + b"leg"
    yield "stack", "stack_legacy", i32(102) + i32(2) + legacy
    yield "map", "map_401", map_body([("k", 9.0)], header=401)
    yield "map", "map_repeat", i32(402) + i32(2) + value("d") + value(1.0) + value("d") + value(2.0)
    yield "list", "list_old_mark", i32(302) + i32(2) + u32(0x80000000) + value(3.0)

    # Damaged texts.
    good_list = hexed(list_body(kinds))
    yield "list", "bad_truncated", None, good_list[:-2]
    yield "list", "bad_count", i32(302) + i32(1000000) + value(1.0)
    yield "list", "bad_header", map_body([("a", 1.0)])
    yield "list", "bad_string_length", i32(302) + i32(1) + u32(1) + u32(0x7FFFFFFF) + b"abc"
    yield "list", "bad_array_rows", i32(302) + i32(1) + u32(2) + u32(0x10000000) + u32(0)
    yield "list", "bad_nested_length", i32(302) + i32(1) + u32(NESTED_MAP) + u32(1000) + map_body([])
    inner = map_body([("k", "v")])[:-3]
    yield "list", "bad_nested_inner", i32(302) + i32(1) + u32(NESTED_MAP) + u32(len(inner)) + inner
    deep = u32(2) + u32(1) + u32(1)
    yield "list", "bad_deep", i32(302) + i32(1) + deep * 300 + value(1.0)
    yield "grid", "bad_grid_size", i32(602) + i32(100000) + i32(100000) + value(1.0)
    yield "grid", "bad_grid_negative", i32(602) + i32(-1) + i32(5)
    yield "queue", "bad_queue_order", i32(202) + i32(1) + i32(2) + i32(2) + value(1.0) + value(2.0)
    yield "stack", "bad_stack_truncated", i32(102) + i32(2) + value(1.0)
    yield "priority", "bad_priority_values", i32(502) + i32(2) + value(1.0) + value(2.0) + value("x")
    key = map_body([("k", 1.0)])
    yield "map", "bad_map_nested_key", (i32(402) + i32(1) + u32(NESTED_MAP) + u32(len(key)) + key + value(1.0))
    yield "map", "bad_map_truncated", None, hexed(map_body([("a", 1.0), ("b", 2.0)]))[:-4]
    yield "map", "bad_old_odd", None, "1:6B657:3FF0"
    yield "map", "bad_old_type", None, "9:6B6579:3FF0000000000000"
    yield "map", "bad_short", None, "4"


def main():
    with open(OUT, "w") as out:
        for case in cases():
            kind, name, data = case[0], case[1], case[2]
            text = case[3] if data is None else hexed(data)
            out.write("%s %s %s\n" % (kind, name, text))
        # The older map form, exactly as the text form has it.
        out.write("map map_old_form 1:6B6579:3FF0000000000000\n")
        out.write("map map_old_repeat 1:6B6579:3FF0000000000000,1:6B6579:4000000000000000\n")


if __name__ == "__main__":
    main()
