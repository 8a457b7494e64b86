#!/usr/bin/env python3
"""Prints the digest table of tests/data/buffer_test.cpp: for a buffer over
the bytes "abcdef" and a range (offset, size), the bytes the range covers
(wrapping round the block for a wrap buffer, clamped and clipped
otherwise) and their MD5, SHA-1 and base64 from hashlib and base64. Run it
and paste the rows over the table when a case is added."""
import base64
import hashlib

BLOCK = b"abcdef"

def plain(offset, size):
    start = min(max(offset, 0), len(BLOCK) - 1)
    n = len(BLOCK) - start if size < 0 else min(size, len(BLOCK) - start)
    return BLOCK[start:start + n]

def wrapped(offset, size):
    start = offset % len(BLOCK)
    n = len(BLOCK) if size < 0 else size
    return bytes(BLOCK[(start + i) % len(BLOCK)] for i in range(n))

# (wrap, offset, size)
cases = [(False, 0, -1), (False, 2, 3), (False, -4, 2), (False, 4, 100), (True, 4, 5), (True, -1, 8)]
for wrap, offset, size in cases:
    data = (wrapped if wrap else plain)(offset, size)
    print('    {%s, %d, %d, "%s", "%s", "%s"},' % (
        "true" if wrap else "false", offset, size, hashlib.md5(data).hexdigest(),
        hashlib.sha1(data).hexdigest(), base64.b64encode(plain(offset, size)).decode()))
