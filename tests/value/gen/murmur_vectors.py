#!/usr/bin/env python3
"""Independent MurmurHash3 x86_32 reference, used to produce the test vectors
embedded in tests/value/containers_test.cpp (kMurmurVectors). Run it and paste
its output into the table when the vectors change."""
import random

M = 0xFFFFFFFF


def rotl(x, r):
    return ((x << r) | (x >> (32 - r))) & M


def mm3(data: bytes, seed: int = 0) -> int:
    c1, c2 = 0xCC9E2D51, 0x1B873593
    h = seed
    n = len(data) // 4
    for i in range(n):
        k = int.from_bytes(data[4 * i:4 * i + 4], "little")
        k = (k * c1) & M
        k = rotl(k, 15)
        k = (k * c2) & M
        h ^= k
        h = rotl(h, 13)
        h = (h * 5 + 0xE6546B64) & M
    tail = data[4 * n:]
    k = 0
    if len(tail) >= 3:
        k ^= tail[2] << 16
    if len(tail) >= 2:
        k ^= tail[1] << 8
    if len(tail) >= 1:
        k ^= tail[0]
        k = (k * c1) & M
        k = rotl(k, 15)
        k = (k * c2) & M
        h ^= k
    h ^= len(data) & M
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & M
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & M
    h ^= h >> 16
    return h


def c_literal(b: bytes) -> str:
    """Adjacent C string literals of at most 16 escaped bytes each."""
    if not b:
        return '""'
    parts = ['"' + "".join("\\x%02X" % c for c in b[i:i + 16]) + '"' for i in range(0, len(b), 16)]
    return "\n     ".join(parts)


if __name__ == "__main__":
    rng = random.Random(117)
    for length in list(range(0, 17)) + [31, 32, 33, 63, 64, 65, 200]:
        data = bytes(rng.randrange(0, 256) for _ in range(length))
        seed = rng.choice([0, 0, 1, 0x9747B28C, 0xFFFFFFFF])
        print("    {%s, %d, 0x%08Xu, 0x%08Xu}," % (c_literal(data), length, seed, mm3(data, seed)))
