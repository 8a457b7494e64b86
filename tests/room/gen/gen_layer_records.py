#!/usr/bin/env python3
"""Writes ../data/layer_records.bin: one room's layer list and layer records,
laid out byte by byte from the layer record format, without the packer.

The blob stands for a whole ROOM chunk that is also the whole file: word 0
holds the offset of the layer list, and every offset counts from the blob's
first byte. layer_records_test.cpp reads it and compares the layers with
those the packer writes for the same room.
"""
import os
import struct


class Blob:
    def __init__(self):
        self.data = bytearray()

    def pos(self):
        return len(self.data)

    def u32(self, v):
        self.data += struct.pack('<I', v & 0xFFFFFFFF)

    def i32(self, v):
        self.data += struct.pack('<i', v)

    def f32(self, v):
        self.data += struct.pack('<f', v)

    def patch(self, at, v):
        self.data[at:at + 4] = struct.pack('<I', v)

    def text(self, s):
        at = self.pos()
        self.data += s.encode() + b'\0'
        while len(self.data) % 4:
            self.data += b'\0'
        return at


def head(b, name_at, layer_id, kind, depth, xo, yo, hs, vs, visible):
    b.u32(name_at)
    b.i32(layer_id)
    b.i32(kind)
    b.i32(depth)
    for v in (xo, yo, hs, vs):
        b.f32(v)
    b.i32(1 if visible else 0)


def main():
    b = Blob()
    b.u32(0)  # the layer list's offset, patched below
    names = {n: b.text(n) for n in ('Ground', 'Actors', 'Backdrop', 'Decor', 'lamp')}
    records = []

    # Tilemap: tile set 2, 4 x 3 cells, some with mirror, flip and rotate.
    records.append(b.pos())
    head(b, names['Ground'], 21, 4, 200, 8.0, -4.0, 0.5, 0.0, True)
    b.i32(2)
    b.i32(4)
    b.i32(3)
    cells = [1, 2, 3, 0,
             0x10000001, 0x20000002, 0x40000003, 0x70000001,
             0, 0x80000002, 5, 0x7FFFF]
    for c in cells:
        b.u32(c)

    # Instances.
    records.append(b.pos())
    head(b, names['Actors'], 22, 2, 0, 0.0, 0.0, 0.0, 0.0, True)
    ids = [100001, 100002, 100003]
    b.i32(len(ids))
    for i in ids:
        b.i32(i)

    # Background, on a hidden layer.
    records.append(b.pos())
    head(b, names['Backdrop'], 23, 1, 500, 0.0, 0.0, -1.5, 2.0, False)
    for v in (1, 0, 1, 1, 1, 0):  # visible, foreground, sprite, htiled, vtiled, stretch
        b.i32(v)
    b.u32(0x80FF8040)
    b.f32(2.0)
    b.f32(0.25)
    b.i32(1)

    # Assets: the two lists follow the record, then their records.
    records.append(b.pos())
    head(b, names['Decor'], 24, 3, 200, 0.0, 0.0, 0.0, 0.0, True)
    lists_at = b.pos()
    b.u32(0)
    b.u32(0)
    tiles = [(10, 20, 3, 0, 16, 16, 16, 200, 10000001, 1.0, 2.0, 0xFFFFFFFF),
             (-5, 7, 4, 8, 0, 8, 8, 200, 10000002, 0.5, 0.5, 0x40102030)]
    tile_list = b.pos()
    b.u32(len(tiles))
    tile_slots = b.pos()
    for _ in tiles:
        b.u32(0)
    for k, t in enumerate(tiles):
        b.patch(tile_slots + 4 * k, b.pos())
        for v in t[:9]:
            b.i32(v)
        b.f32(t[9])
        b.f32(t[10])
        b.u32(t[11])
    sprites = [(names['lamp'], 5, 100, 60, 1.0, 1.0, 0xFFFFFFFF, 1.0, 0, 0.0, 0.0),
               (0, 6, -20, 30, -1.0, 2.0, 0xC00000FF, 0.5, 1, 3.0, 270.0)]
    sprite_list = b.pos()
    b.u32(len(sprites))
    sprite_slots = b.pos()
    for _ in sprites:
        b.u32(0)
    for k, s in enumerate(sprites):
        b.patch(sprite_slots + 4 * k, b.pos())
        b.u32(s[0])
        for v in s[1:4]:
            b.i32(v)
        b.f32(s[4])
        b.f32(s[5])
        b.u32(s[6])
        b.f32(s[7])
        b.i32(s[8])
        b.f32(s[9])
        b.f32(s[10])
    b.patch(lists_at, tile_list)
    b.patch(lists_at + 4, sprite_list)

    # A layer of no known type, without a name.
    records.append(b.pos())
    head(b, 0, 25, 0, -10, 0.0, 0.0, 0.0, 0.0, True)

    layer_list = b.pos()
    b.u32(len(records))
    for r in records:
        b.u32(r)
    b.patch(0, layer_list)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'layer_records.bin')
    with open(out, 'wb') as f:
        f.write(bytes(b.data))


if __name__ == '__main__':
    main()
