#!/usr/bin/env python3
"""Draws the runner's built-in files (the ROM disk) and writes them as C++.

The table holds 18 files:
  0       raw image 64 x 64: a flat white square (not loaded by the runner)
  1..14   raw images 64 x 64: the particle shapes, file k + 1 for shape k
  15      raw image 256 x 128: the debug font (its glyph table is written too)
  16      PNG 64 x 64, RGBA: an emblem (not loaded by the runner)
  17      PNG 1920 x 1080, RGB: a backdrop (not loaded by the runner)

A raw image is "RAW ", width, height and a zero format word (little-endian
32-bit), then width x height pixels of red, green, blue, alpha. The particle
shapes and the font are white; their alpha channel carries the picture, so a
tint colours them fully. The size of every file is fixed; a PNG is brought to
its size with a private ancillary chunk ("paDd") that decoders skip.

The table is int32 count, then per file int32 size and int32 offset (from
the table start), then the files. The C++ source holds it packed: "ROMZ", the
packed length and the table length (little-endian 32-bit), then the table as
one raw deflate stream, which RomDisk::Init unpacks with zlib.

Standard library only; the output depends on nothing but this file (and the
zlib behind Python's zlib module). Usage:
  gen_rom_disk.py [--output src/config/rom_disk_data.cpp] [--dump DIR]
--dump also writes every file, with the raw images as PNG, for viewing.
"""

import argparse
import math
import os
import struct
import zlib

SHAPE_SIZE = 64
FONT_WIDTH, FONT_HEIGHT = 256, 128
FIRST_GLYPH, LAST_GLYPH = 32, 136

# (size in bytes, kind) of every file, as the runner expects them.
EXPECTED = [(16400, "raw")] * 15 + [(131088, "raw"), (3018, "png"), (112826, "png")]


# ---------------------------------------------------------------- helpers

def clamp01(a):
    return 0.0 if a < 0.0 else 1.0 if a > 1.0 else a


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def hash01(ix, iy, seed):
    """A repeatable pseudo-random number in [0, 1] for a lattice point."""
    h = (ix * 374761393 + iy * 668265263 + seed * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 0xFFFFFFFF


def value_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = hash01(ix, iy, seed), hash01(ix + 1, iy, seed)
    c, d = hash01(ix, iy + 1, seed), hash01(ix + 1, iy + 1, seed)
    top, bottom = a + (b - a) * sx, c + (d - c) * sx
    return top + (bottom - top) * sy


def fbm(x, y, seed, octaves=4):
    total, amplitude, norm = 0.0, 0.5, 0.0
    for i in range(octaves):
        total += amplitude * value_noise(x, y, seed + i * 101)
        norm += amplitude
        x, y, amplitude = x * 2.0, y * 2.0, amplitude * 0.5
    return total / norm


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))
    ex, ey = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(ex * ex + ey * ey)


def inside_polygon(px, py, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# ---------------------------------------------------------------- shapes
# Each shape maps a point (u, v) of the square [-1, 1] x [-1, 1] (v grows
# downwards) to an alpha in [0, 1].

def shape_pixel(u, v):
    return 1.0


def shape_disk(u, v):
    return 1.0 if u * u + v * v <= 0.9 * 0.9 else 0.0


def shape_square(u, v):
    return 1.0 if abs(u) <= 0.85 and abs(v) <= 0.85 else 0.0


def shape_line(u, v):
    if abs(v) > 0.09 or abs(u) > 0.96:
        return 0.0
    return 1.0 - abs(u) ** 6


STAR_POINTS = [
    ((0.95 if i % 2 == 0 else 0.38) * math.sin(i * math.pi / 5),
     -(0.95 if i % 2 == 0 else 0.38) * math.cos(i * math.pi / 5) + 0.06)
    for i in range(10)
]


def shape_star(u, v):
    return 1.0 if inside_polygon(u, v, STAR_POINTS) else 0.0


def shape_circle(u, v):
    r = math.sqrt(u * u + v * v)
    return 1.0 if 0.8 <= r <= 0.92 else 0.0


def shape_ring(u, v):
    r = math.sqrt(u * u + v * v)
    return math.exp(-((r - 0.62) / 0.14) ** 2)


def shape_sphere(u, v):
    r = math.sqrt(u * u + v * v)
    return clamp01(1.0 - r) ** 0.9


def shape_flare(u, v):
    r = math.sqrt(u * u + v * v)
    core = math.exp(-(r / 0.18) ** 2)
    halo = 0.35 * clamp01(1.0 - r) ** 2
    rays = (math.exp(-(v / 0.035) ** 2) * clamp01(1.0 - abs(u)) +
            math.exp(-(u / 0.035) ** 2) * clamp01(1.0 - abs(v)))
    return clamp01(core + halo + 0.8 * rays)


def shape_spark(u, v):
    r = math.sqrt(u * u + v * v)
    alpha = math.exp(-(r / 0.1) ** 2)
    for k in range(4):
        angle = k * math.pi / 4
        along = abs(u * math.cos(angle) + v * math.sin(angle))
        across = abs(-u * math.sin(angle) + v * math.cos(angle))
        length = 0.95 if k % 2 == 0 else 0.55
        alpha = max(alpha, math.exp(-(across / 0.025) ** 2) * clamp01(1.0 - along / length) ** 2)
    return clamp01(alpha)


def shape_explosion(u, v):
    r = math.sqrt(u * u + v * v)
    angle = math.atan2(v, u)
    # A spiky rim from noise around the circle, a hot core and a grainy body.
    ring = (math.cos(angle) * 4.0 + 5.0, math.sin(angle) * 4.0 + 5.0)
    edge = 0.5 + 0.42 * value_noise(ring[0], ring[1], 17) ** 1.5
    body = 1.0 - smoothstep(edge * 0.7, edge, r)
    grain = 0.6 + 0.4 * fbm(u * 4.0 + 7.0, v * 4.0 + 7.0, 23, octaves=3)
    core = math.exp(-(r / 0.3) ** 2)
    return clamp01(body * grain + core)


CLOUD_PUFFS = [(-0.38, 0.12, 0.4), (0.34, 0.16, 0.42), (0.0, -0.16, 0.5), (-0.02, 0.3, 0.4), (0.5, -0.05, 0.3)]


def shape_cloud(u, v):
    # A few soft overlapping puffs with a little texture.
    cover = 0.0
    for px, py, radius in CLOUD_PUFFS:
        d = math.sqrt((u - px) ** 2 + (v - py) ** 2) / radius
        cover = max(cover, 1.0 - smoothstep(0.55, 1.0, d))
    return clamp01(cover * (0.75 + 0.25 * fbm(u * 3.0 + 11.0, v * 3.0 + 5.0, 31, octaves=3)))


def shape_smoke(u, v):
    r = math.sqrt(u * u + v * v)
    puff = fbm(u * 1.4 + 2.0, v * 1.4 + 9.0, 47, octaves=3)
    return clamp01(puff * 0.9 * (1.0 - smoothstep(0.2, 1.0, r)))


SNOW_SEGMENTS = []
for arm in range(6):
    angle = arm * math.pi / 3
    ca, sa = math.cos(angle), math.sin(angle)
    SNOW_SEGMENTS.append((0.0, 0.0, 0.9 * ca, 0.9 * sa))
    for at, length in ((0.45, 0.28), (0.7, 0.18)):
        bx, by = at * ca, at * sa
        for side in (-1, 1):
            branch = angle + side * math.pi / 3
            SNOW_SEGMENTS.append((bx, by, bx + length * math.cos(branch), by + length * math.sin(branch)))


def shape_snow(u, v):
    d = min(segment_distance(u, v, *s) for s in SNOW_SEGMENTS)
    return 1.0 if d <= 0.045 else 0.0


# (function, samples per axis): hard edges are supersampled for smooth rims.
SHAPES = [
    (shape_pixel, 1), (shape_disk, 4), (shape_square, 4), (shape_line, 4),
    (shape_star, 4), (shape_circle, 4), (shape_ring, 1), (shape_sphere, 1),
    (shape_flare, 1), (shape_spark, 2), (shape_explosion, 1), (shape_cloud, 1),
    (shape_smoke, 1), (shape_snow, 4),
]


def draw_alpha(shape, samples, size=SHAPE_SIZE):
    alphas = []
    for y in range(size):
        for x in range(size):
            total = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    u = ((x + (sx + 0.5) / samples) / size) * 2.0 - 1.0
                    v = ((y + (sy + 0.5) / samples) / size) * 2.0 - 1.0
                    total += clamp01(shape(u, v))
            alphas.append(int(round(total / (samples * samples) * 255)))
    return alphas


def raw_image(width, height, alphas):
    pixels = bytearray()
    for a in alphas:
        pixels += bytes((255, 255, 255, a))
    return b"RAW " + struct.pack("<III", width, height, 0) + bytes(pixels)


# ---------------------------------------------------------------- debug font
# 5 x 7 glyphs, one 5-bit row each (bit 4 is the left column), for the codes
# 32 to 136: ASCII, then a block, four arrows, a tick, a cross, a bullet, a
# degree sign and an ellipsis.
GLYPHS = [
    "00 00 00 00 00 00 00", "04 04 04 04 04 00 04", "0A 0A 0A 00 00 00 00", "0A 0A 1F 0A 1F 0A 0A",
    "04 0F 14 0E 05 1E 04", "18 19 02 04 08 13 03", "0C 12 14 08 15 12 0D", "0C 04 08 00 00 00 00",
    "02 04 08 08 08 04 02", "08 04 02 02 02 04 08", "00 04 15 0E 15 04 00", "00 04 04 1F 04 04 00",
    "00 00 00 00 0C 04 08", "00 00 00 1F 00 00 00", "00 00 00 00 00 0C 0C", "00 01 02 04 08 10 00",
    "0E 11 13 15 19 11 0E", "04 0C 04 04 04 04 0E", "0E 11 01 02 04 08 1F", "1F 02 04 02 01 11 0E",
    "02 06 0A 12 1F 02 02", "1F 10 1E 01 01 11 0E", "06 08 10 1E 11 11 0E", "1F 01 02 04 08 08 08",
    "0E 11 11 0E 11 11 0E", "0E 11 11 0F 01 02 0C", "00 0C 0C 00 0C 0C 00", "00 0C 0C 00 0C 04 08",
    "02 04 08 10 08 04 02", "00 00 1F 00 1F 00 00", "08 04 02 01 02 04 08", "0E 11 01 02 04 00 04",
    "0E 11 01 0D 15 15 0E", "0E 11 11 11 1F 11 11", "1E 11 11 1E 11 11 1E", "0E 11 10 10 10 11 0E",
    "1C 12 11 11 11 12 1C", "1F 10 10 1E 10 10 1F", "1F 10 10 1E 10 10 10", "0E 11 10 17 11 11 0F",
    "11 11 11 1F 11 11 11", "0E 04 04 04 04 04 0E", "07 02 02 02 02 12 0C", "11 12 14 18 14 12 11",
    "10 10 10 10 10 10 1F", "11 1B 15 15 11 11 11", "11 11 19 15 13 11 11", "0E 11 11 11 11 11 0E",
    "1E 11 11 1E 10 10 10", "0E 11 11 11 15 12 0D", "1E 11 11 1E 14 12 11", "0F 10 10 0E 01 01 1E",
    "1F 04 04 04 04 04 04", "11 11 11 11 11 11 0E", "11 11 11 11 11 0A 04", "11 11 11 15 15 15 0A",
    "11 11 0A 04 0A 11 11", "11 11 11 0A 04 04 04", "1F 01 02 04 08 10 1F", "0E 08 08 08 08 08 0E",
    "00 10 08 04 02 01 00", "0E 02 02 02 02 02 0E", "04 0A 11 00 00 00 00", "00 00 00 00 00 00 1F",
    "08 04 02 00 00 00 00", "00 00 0E 01 0F 11 0F", "10 10 16 19 11 11 1E", "00 00 0E 10 10 11 0E",
    "01 01 0D 13 11 11 0F", "00 00 0E 11 1F 10 0E", "06 09 08 1C 08 08 08", "00 0F 11 11 0F 01 0E",
    "10 10 16 19 11 11 11", "04 00 0C 04 04 04 0E", "02 00 06 02 02 12 0C", "10 10 12 14 18 14 12",
    "0C 04 04 04 04 04 0E", "00 00 1A 15 15 11 11", "00 00 16 19 11 11 11", "00 00 0E 11 11 11 0E",
    "00 00 1E 11 1E 10 10", "00 00 0D 13 0F 01 01", "00 00 16 19 10 10 10", "00 00 0E 10 0E 01 1E",
    "08 08 1C 08 08 09 06", "00 00 11 11 11 13 0D", "00 00 11 11 11 0A 04", "00 00 11 11 15 15 0A",
    "00 00 11 0A 04 0A 11", "00 00 11 11 0F 01 0E", "00 00 1F 02 04 08 1F", "02 04 04 08 04 04 02",
    "04 04 04 04 04 04 04", "08 04 04 02 04 04 08", "00 00 08 15 02 00 00", "1F 1F 1F 1F 1F 1F 1F",
    "00 04 08 1F 08 04 00", "00 04 02 1F 02 04 00", "04 0E 15 04 04 04 00", "00 04 04 04 15 0E 04",
    "00 01 02 12 14 08 00", "00 11 0A 04 0A 11 00", "00 00 0E 0E 0E 00 00", "0C 12 12 0C 00 00 00",
    "00 00 00 00 00 00 15",
]
assert len(GLYPHS) == LAST_GLYPH - FIRST_GLYPH + 1

# A glyph is drawn two texels per column; its rows are two texels high except
# the middle one, which is one: 13 texels in all. Every glyph's cell carries
# two blank columns on its right as the gap to the next character.
ROW_HEIGHTS = [2, 2, 2, 1, 2, 2, 2]
GLYPH_HEIGHT = sum(ROW_HEIGHTS)
LINE_PITCH = GLYPH_HEIGHT + 2
SPACE_ADVANCE = 7


def draw_font():
    """The font image's alpha values and the glyph table (x, y, width, height
    per code from 32 on)."""
    alpha = [0] * (FONT_WIDTH * FONT_HEIGHT)
    table = []
    x, y = 0, 1
    for code, text in enumerate(GLYPHS, FIRST_GLYPH):
        rows = [int(b, 16) for b in text.split()]
        used = [c for c in range(5) if any(r & (0x10 >> c) for r in rows)]
        if used:
            first, columns = used[0], used[-1] - used[0] + 1
            width = columns * 2 + 2
        else:
            first, columns, width = 0, 0, SPACE_ADVANCE
        if x + width > FONT_WIDTH:
            x, y = 0, y + LINE_PITCH
        assert y + GLYPH_HEIGHT <= FONT_HEIGHT, "the font does not fit its image"
        top = y
        for row, bits in enumerate(rows):
            for column in range(columns):
                if bits & (0x10 >> (first + column)):
                    for dy in range(ROW_HEIGHTS[row]):
                        for dx in range(2):
                            alpha[(top + dy) * FONT_WIDTH + x + column * 2 + dx] = 255
            top += ROW_HEIGHTS[row]
        table.append((x, y, width, GLYPH_HEIGHT))
        x += width
    return alpha, table


# ---------------------------------------------------------------- PNG files

def png_chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def png_file(width, height, colour_type, rows, size):
    """A PNG of exactly `size` bytes: the image, then padding before IEND."""
    raw = b"".join(b"\x00" + row for row in rows)
    head = (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)))
    tail = png_chunk(b"IEND", b"")
    spare = size - len(head) - len(tail)
    if spare != 0:
        assert spare >= 12, "the image does not fit its size"
        head += png_chunk(b"paDd", bytes(spare - 12))
    return head + tail


def emblem_rows():
    """64 x 64 RGBA: a diamond with a warm gradient and a light rim."""
    rows = []
    for y in range(64):
        row = bytearray()
        for x in range(64):
            coverage = 0.0
            rim = 0.0
            for sy in range(4):
                for sx in range(4):
                    u = (x + (sx + 0.5) / 4) / 32.0 - 1.0
                    v = (y + (sy + 0.5) / 4) / 32.0 - 1.0
                    d = abs(u) + abs(v)
                    if d <= 0.92:
                        coverage += 1
                        if d >= 0.8:
                            rim += 1
            coverage /= 16.0
            rim = rim / 16.0
            t = y / 63.0
            red = 240 - 60 * t
            green = 170 - 120 * t
            blue = 60 - 30 * t
            mix = rim / coverage if coverage > 0 else 0.0
            red, green, blue = (c + (250 - c) * mix for c in (red, green, blue))
            row += bytes((int(red), int(green), int(blue), int(round(coverage * 255))))
        rows.append(bytes(row))
    return rows


def backdrop_rows(width=1920, height=1080):
    """1920 x 1080 RGB: a dusk gradient, a glow along the horizon and the
    outline of a large diamond in the middle."""
    rows = []
    cx, cy, reach, thickness = width // 2, height // 2, 300, 8
    for y in range(height):
        t = y / (height - 1)
        glow = math.exp(-((t - 0.62) / 0.08) ** 2)
        colour = (int(18 + 40 * t + 90 * glow), int(14 + 12 * t + 40 * glow), int(32 - 10 * t + 10 * glow))
        row = bytearray(bytes(colour) * width)
        k = reach - abs(y - cy)
        if k >= 0:
            edge = bytes((230, 190, 120))
            for x0 in (cx - k, cx + k - thickness):
                x0 = max(0, min(width - thickness, x0))
                row[x0 * 3:(x0 + thickness) * 3] = edge * thickness
        rows.append(bytes(row))
    return rows


# ---------------------------------------------------------------- the table

def build_files():
    files = [raw_image(SHAPE_SIZE, SHAPE_SIZE, [255] * (SHAPE_SIZE * SHAPE_SIZE))]
    for shape, samples in SHAPES:
        files.append(raw_image(SHAPE_SIZE, SHAPE_SIZE, draw_alpha(shape, samples)))
    font_alpha, glyph_table = draw_font()
    files.append(raw_image(FONT_WIDTH, FONT_HEIGHT, font_alpha))
    files.append(png_file(64, 64, 6, emblem_rows(), EXPECTED[16][0]))
    files.append(png_file(1920, 1080, 2, backdrop_rows(), EXPECTED[17][0]))
    for i, (data, (size, kind)) in enumerate(zip(files, EXPECTED)):
        assert len(data) == size, f"file {i} is {len(data)} bytes, not {size}"
        assert data[:4] == (b"RAW " if kind == "raw" else b"\x89PNG"), f"file {i} is not {kind}"
    return files, glyph_table


def build_table(files):
    offset = 4 + 8 * len(files)
    header = struct.pack("<i", len(files))
    for data in files:
        header += struct.pack("<ii", len(data), offset)
        offset += len(data)
    return header + b"".join(files)


def pack(table):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    packed = compressor.compress(table) + compressor.flush()
    return b"ROMZ" + struct.pack("<II", len(packed), len(table)) + packed


def c_string_lines(data, width=100):
    """The bytes as C string literal lines: printable characters as they are,
    everything else as three-digit octal escapes (which never run on into the
    next character)."""
    lines, line = [], ""
    for b in data:
        ch = chr(b)
        if 32 <= b < 127 and ch not in '"\\?':
            token = ch
        else:
            token = "\\%03o" % b
        if len(line) + len(token) > width:
            lines.append(line)
            line = ""
        line += token
    lines.append(line)
    return lines


def write_source(path, blob, table_size, glyph_table):
    out = []
    out.append("// Generated by tools/romdisk/gen_rom_disk.py: do not edit. Change the")
    out.append("// generator and run it again to change the built-in files.")
    out.append('#include "config/rom_disk.h"')
    out.append("")
    out.append("// The built-in file table (%d bytes: %d files), packed: \"ROMZ\", the packed"
               % (table_size, len(EXPECTED)))
    out.append("// length and the table length (little-endian 32-bit), then the table as")
    out.append("// one raw deflate stream. RomDisk::Init unpacks it.")
    out.append("unsigned char g_RomDisk[] =")
    for line in c_string_lines(blob):
        out.append('    "%s"' % line)
    out[-1] += ";"
    out.append("")
    out.append("// The debug font's glyphs on file 15, for the codes %d to %d: x, y, width" % (FIRST_GLYPH, LAST_GLYPH))
    out.append("// (the advance, gap included) and height, in texels of the 256 x 128 image.")
    out.append("const unsigned char GeneralFontTable[%d] = {" % (len(glyph_table) * 4))
    for i in range(0, len(glyph_table), 6):
        group = glyph_table[i:i + 6]
        out.append("    " + " ".join("%d, %d, %d, %d," % g for g in group))
    out.append("};")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def dump(directory, files):
    os.makedirs(directory, exist_ok=True)
    for i, data in enumerate(files):
        if data[:4] == b"RAW ":
            width, height, _ = struct.unpack("<III", data[4:16])
            pixels = data[16:]
            rows = [pixels[y * width * 4:(y + 1) * width * 4] for y in range(height)]
            preview = b"".join(b"\x00" + r for r in rows)
            png = (b"\x89PNG\r\n\x1a\n" +
                   png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                   png_chunk(b"IDAT", zlib.compress(preview, 9)) + png_chunk(b"IEND", b""))
            with open(os.path.join(directory, "file%02d.raw.png" % i), "wb") as f:
                f.write(png)
        else:
            with open(os.path.join(directory, "file%02d.png" % i), "wb") as f:
                f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_output = os.path.normpath(os.path.join(here, "..", "..", "src", "config", "rom_disk_data.cpp"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=default_output)
    parser.add_argument("--dump", help="also write every file into this folder")
    args = parser.parse_args()

    files, glyph_table = build_files()
    table = build_table(files)
    blob = pack(table)
    write_source(args.output, blob, len(table), glyph_table)
    if args.dump:
        dump(args.dump, files)
    print("%s: %d files, table %d bytes, packed %d bytes" % (args.output, len(files), len(table), len(blob)))


if __name__ == "__main__":
    main()
