#!/usr/bin/env python3
"""CRC-32 reference table for tests/data/ds_crc_test.cpp.

The data floor's CRC-32 returns the register without the final inversion,
so each expected value is zlib.crc32(bytes) XOR 0xFFFFFFFF. Each line of
../data/ds_crc.txt is "<hex bytes> <expected, 8 hex digits>" ("-" for no
bytes). Deterministic: a fixed seed.
"""
import os
import random
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "ds_crc.txt")


def main():
    rng = random.Random(8102)
    blocks = [b"", b"123456789", b"abc", b"a", b"The quick brown fox jumps over the lazy dog"]
    blocks.append(bytes(range(256)))
    blocks.append(bytes(8))  # the eight bytes of the double 0.0
    for length in list(range(1, 40)) + [63, 64, 65, 255, 256, 257, 1000, 4099]:
        blocks.append(bytes(rng.randrange(256) for _ in range(length)))
    with open(OUT, "w") as out:
        for block in blocks:
            crc = zlib.crc32(block) ^ 0xFFFFFFFF
            out.write("%s %08X\n" % (block.hex().upper() or "-", crc))


if __name__ == "__main__":
    main()
