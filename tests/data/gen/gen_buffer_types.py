#!/usr/bin/env python3
"""Prints the typed-write table of tests/data/buffer_test.cpp: for each
element type and written value, the little-endian bytes Python's struct
module gives and the value read back from them. Run it and paste the rows
over the table when a case is added."""
import struct

U8, S8, U16, S16, U32, S32, F32, F64, BOOL, U64 = (
    "eBuffer_U8", "eBuffer_S8", "eBuffer_U16", "eBuffer_S16", "eBuffer_U32", "eBuffer_S32",
    "eBuffer_F32", "eBuffer_F64", "eBuffer_Bool", "eBuffer_U64")
KIND = {"int32": "VALUE_INT32", "int64": "VALUE_INT64", "number": "VALUE_REAL"}

# (type, written number, struct format of the stored bytes, value stored,
#  kind read back, value read back)
cases = [
    (U8, 300, "<B", 300 & 0xFF, "int32", 300 & 0xFF),
    (S8, -1, "<b", -1, "int32", -1),
    (U8, -1, "<B", 0xFF, "int32", 255),
    (U16, 70000, "<H", 70000 & 0xFFFF, "int32", 70000 & 0xFFFF),
    (S16, -2, "<h", -2, "int32", -2),
    (U16, -2, "<H", 0xFFFE, "int32", 65534),
    (U32, 4294967295, "<I", 4294967295, "int64", 4294967295),
    (S32, 4294967295, "<I", 4294967295, "int32", -1),
    (S32, -123456, "<i", -123456, "int32", -123456),
    (F32, 0.1, "<f", 0.1, "number", struct.unpack("<f", struct.pack("<f", 0.1))[0]),
    (F64, 1.5, "<d", 1.5, "number", 1.5),
    (F64, -0.1, "<d", -0.1, "number", -0.1),
    (BOOL, 5, "<B", 1, "int32", 1),
    (BOOL, 0, "<B", 0, "int32", 0),
    (U64, -1, "<q", -1, "int64", -1),
    (U64, 2**40 + 3, "<q", 2**40 + 3, "int64", 2**40 + 3),
]

for t, written, fmt, stored, kind, back in cases:
    data = ", ".join("0x%02x" % b for b in struct.pack(fmt, stored))
    print("    {%s, %r, {%s}, %s, %r}," % (t, written, data, KIND[kind], back))
