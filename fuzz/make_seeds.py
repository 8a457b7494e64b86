#!/usr/bin/env python3
"""Writes seed inputs into fuzz/corpus/<target>/, each named by the SHA-1
of its bytes as libFuzzer names the inputs it keeps (so running it again
adds nothing new). The inputs are made the way the runner meets them: CSV
by the csv module, JSON by the json module, base64 by the base64 module,
WAV files by the wave module and by sox, MP3 files by lame, and the binary
layouts the runner reads (high-score table, network frames, reliable
packets, debugger requests) as our own writers lay them out.

Usage: fuzz/make_seeds.py [TARGET...]   (all targets without arguments)
sox and lame must be installed for the WAV and MP3 seeds.
"""
import base64
import csv
import hashlib
import io
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))


def put(target, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder = os.path.join(ROOT, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


# --- CSV --------------------------------------------------------------------

def csv_text(rows, **kw):
    out = io.StringIO()
    csv.writer(out, **kw).writerows(rows)
    return out.getvalue()


def seeds_csv():
    t = "fuzz_csv"
    put(t, csv_text([["name", "score", "level"], ["ada", "120", "3"], ["bo", "95", "2"]]))
    put(t, csv_text([["quoted, comma", 'a "quote"', "line\nbreak"], ["x", "", "z"]]))
    put(t, csv_text([["a", "b"], ["1"], ["1", "2", "3", "4"]], lineterminator="\n"))
    put(t, csv_text([["é", "ü", "漢字"], ["\t", " lead", "trail "]]))
    put(t, csv_text([["only"]], lineterminator="\r"))
    put(t, "a,b,c")  # no line end: refused
    put(t, "\n\n\n")
    put(t, '"open quote,never closed\nnext,row\n')
    put(t, csv_text([[str(i * j) for i in range(12)] for j in range(20)]))
    put(t, 'x"y"z,"a""b",c\r\n')


# --- JSON -------------------------------------------------------------------

JSON_DOCS = [
    {},
    [],
    {"player": {"name": "Ash", "hp": 100, "inventory": ["sword", "potion", None], "pos": [1.5, -2.25]}},
    {"nested": {"a": {"b": {"c": {"d": {"e": [[[[1]]]]}}}}}},
    {"numbers": [0, -0, 1e-7, 1e21, 123456789012345678, -3.5e-300, 2 ** 53 + 1]},
    {"unicode": "snow \u2603 and \U0001F600 and \u00e9", "escapes": "tab\t nl\n quote\" bs\\ ctl\u0001"},
    {"bools": [True, False, None], "empty": {"o": {}, "a": []}},
    [{"id": i, "tags": ["t%d" % j for j in range(i % 4)]} for i in range(10)],
    {"k%d" % i: i * 1.25 for i in range(40)},
    "just a string",
    42,
]


def seeds_json():
    t = "fuzz_json"
    for doc in JSON_DOCS:
        put(t, json.dumps(doc))
    put(t, json.dumps(JSON_DOCS[2], indent=4))
    put(t, json.dumps(JSON_DOCS[5], ensure_ascii=False))
    put(t, '{"dup": 1, "dup": 2}')
    put(t, '{"a": 1,}')
    put(t, '{"a": [1, 2, 3]')
    put(t, '{"deep": ' + "[" * 200 + "]" * 200 + "}")
    put(t, '{"s": "\\ud83d\\ude00 \\ud800 lone"}')


# --- Buffers ----------------------------------------------------------------

def seeds_buffer_load():
    t = "fuzz_buffer_load"
    # Layout: choice, existing size, source offset, length, destination
    # offset, two bytes that start the read types, then the file or text.
    payloads = [
        b"\x01\x02\x03\x04hello\x00world\x00" + struct.pack("<dfiH", 3.25, -1.5, -7, 65535),
        struct.pack("<I", 0x46465542) + struct.pack("<I", 1) + b"\x00" * 12 + b"body",
        bytes(range(256)),
        b"",
        "text with é\x00".encode("utf-8") * 3,
    ]
    for i, p in enumerate(payloads):
        put(t, bytes([0, 0, 0, 0, 0, 11, 9]) + p)  # buffer_load
        put(t, bytes([1 | (i % 3) << 2, 16 + i, 2, 8, 4, 5, 11]) + p)  # partial into fixed/grow/wrap
        text = base64.b64encode(p)
        put(t, bytes([2, 0, 0, 0, 0, 1, 9]) + text)  # base64 decode
        put(t, bytes([3 | (i % 3) << 2, 8, 0, 0xFF, 3, 6, 11]) + text)  # decode_ext
    put(t, bytes([2, 0, 0, 0, 0, 1, 1]) + b"aGVsbG8=trailing")
    put(t, bytes([2, 0, 0, 0, 0, 1, 1]) + b"a===")
    put(t, bytes([2, 0, 0, 0, 0, 1, 1]) + base64.urlsafe_b64encode(bytes(range(250, 256)) * 4))


# --- Secure maps ------------------------------------------------------------

def seeds_ds_secure():
    t = "fuzz_ds_secure"
    for doc in [{"level": 3, "name": "ash", "list": [1, 2, {"x": True}]}, {}, {"s": "é\n"}, {"n": {"m": {"o": 1}}}]:
        text = json.dumps(doc)
        put(t, b"\x02" + text.encode())  # the JSON text
        put(t, b"\x01" + base64.b64encode(text.encode() + b"\x00"))  # the payload
        put(t, b"\x00" + b"0" * 80 + base64.b64encode(text.encode() + b"\x00"))  # another device's tag
    put(t, b"\x02[1, 2, 3]")  # not a map
    put(t, b"\x01" + base64.b64encode(b'{"a": 1'))  # no zero byte, cut JSON
    put(t, b"\x00short")


# --- 3D models ----------------------------------------------------------------

def model_text(entries):
    lines = ["100", str(len(entries))]
    for kind, *values in entries:
        values = list(values) + [0] * (10 - len(values))
        lines.append("%d " % kind + " ".join("%10.4f" % v for v in values))
    return "\n".join(lines) + "\n"


def seeds_model3d():
    t = "fuzz_model3d"
    triangle = [(0, 4), (2, 0, 0, 0), (3, 10, 0, 0, 0xFF0000, 1), (2, 0, 10, 0), (1,)]
    textured = [(0, 5), (8, 0, 0, 0, 0, 0, 1, 0, 0), (9, 1, 0, 0, 0, 0, 1, 1, 0, 0x00FF00, 0.5),
                (4, 1, 1, 0, 1, 1), (5, 0, 1, 0, 0, 1, 0xFFFFFF, 1), (1,)]
    shapes = [(10, 0, 0, 0, 1, 1, 1, 1, 1), (11, 0, 0, 0, 2, 2, 2, 1, 1, 1, 24), (12, 0, 0, 0, 1, 1, 3, 1, 1, 0, 8),
              (13, -1, -1, -1, 1, 1, 1, 2, 2, 16), (14, 0, 0, 0, 4, 0, 4, 1, 1), (15, 0, 0, 0, 8, 8, 0, 4, 4)]
    for entries in (triangle, textured, shapes, []):
        text = model_text(entries)
        put(t, b"\x00" + text.encode())
        # The buffer form: each line a zero-terminated string.
        put(t, b"\x01" + b"".join(line.encode() + b"\x00" for line in text.splitlines()))
    put(t, b"\x00100\r\n2\r\n2 1 2 3\r\n1\r\n")  # short lines, CR LF
    put(t, b"\x00100\n5\n2 1 2 3\n")  # fewer entries than announced
    put(t, b"\x00101\n0\n")  # not a model
    put(t, b"\x00100\n1\n3 1e300 -1e300 nan inf 4294967295 -1\n")


# --- Gamepad mappings ----------------------------------------------------------

def seeds_gamepad_db():
    t = "fuzz_gamepad_db"
    pad = ("030000005e0400008e02000014010000,X360 Controller,a:b0,b:b1,back:b6,dpdown:h0.4,dpleft:h0.8,"
           "dpright:h0.2,dpup:h0.1,guide:b8,leftshoulder:b4,leftstick:b9,lefttrigger:a2,leftx:a0,lefty:a1,"
           "rightshoulder:b5,rightstick:b10,righttrigger:a5,rightx:a3,righty:a4,start:b7,x:b2,y:b3,platform:Linux,")
    pad2 = ("030000004c050000cc09000011010000,PS4 Controller,a:b0,b:b1,x:b3,y:b2,back:b8,start:b9,guide:b10,"
            "leftshoulder:b4,rightshoulder:b5,lefttrigger:a2,righttrigger:a5,leftx:a0,lefty:a1,rightx:a3,"
            "righty:a4,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,platform:Mac OS X,")
    put(t, "# Game controller mappings\n" + pad + "\n" + pad2 + "\n")
    put(t, pad + "\r\n" + pad2.replace("Mac OS X", "Windows") + "\r\n")
    put(t, "xinput,XInput Controller,a:b0,b:b1,leftx:a0,lefty:a1,\n")
    put(t, "no commas here\n,only,one field\n" + pad.replace("b0", "bx").replace("h0.4", "h0") + "\n")
    put(t, "guid,name,a:+a1,b:-a2,lefttrigger:a2~,platform:Unknown,unknown:b3\n")
    put(t, "#comment only\n\n\n")


# --- High scores ----------------------------------------------------------------

def highscore_file(entries, pad=b"\x00"):
    out = bytearray(b"HISC\x00\x00\x00\x00")
    for name, score in entries:
        raw = name.encode("utf-8")
        out += struct.pack("<I", len(raw)) + raw
        while len(out) % 4:
            out += pad
        out += struct.pack("<i", score)
    struct.pack_into("<I", out, 4, len(out))
    return bytes(out)


def seeds_highscore():
    t = "fuzz_highscore"
    full = [("ada", 1200), ("bo", 900), ("cy", 800), ("dee", 700), ("eve", 600), ("fin", 500), ("gus", 400),
            ("hal", 300), ("ivy", 200), ("jo", 100)]
    put(t, highscore_file(full))
    put(t, highscore_file([("<nobody>", 0)] * 10))
    put(t, highscore_file([("", 0)] * 10))
    put(t, highscore_file([("é" * 7, -5), ("x" * 40, 2 ** 31 - 1)] + [("", 0)] * 8))
    put(t, highscore_file(full)[:60])  # cut short
    put(t, b"HISC\xff\xff\xff\xff")
    put(t, b"NOPE" + highscore_file(full)[4:])


# --- Network frames and reliable packets -----------------------------------------

FRAME_TAG = 0xDEADC0DE
DEBUG_TAG = 0xBE11C0DE


def frame(payload):
    return struct.pack("<III", FRAME_TAG, 12, len(payload)) + payload


def crc32_reg(data):
    # The runner's CRC register starts at all ones and is not inverted at
    # the end.
    return (zlib.crc32(data) ^ 0xFFFFFFFF) & 0xFFFFFFFF


def rely(kind, ident, body):
    packet = bytearray(struct.pack("<I", 0) + bytes([kind, 0, 0, 0]) + struct.pack("<I", ident) + body)
    struct.pack_into("<I", packet, 0, crc32_reg(bytes(packet[4:])))
    return bytes(packet)


def seeds_net_frames():
    t = "fuzz_net_frames"
    # Stream: byte 0 even, two cut points, then what the peer sends.
    stream = frame(b"hello") + frame(b"") + frame(bytes(range(64)))
    put(t, bytes([0, 40, 128]) + stream)
    put(t, bytes([0, 0, 255]) + frame(b"x" * 300))
    put(t, bytes([0, 13, 14]) + b"raw bytes without any frame header")
    put(t, bytes([0, 6, 200]) + struct.pack("<III", DEBUG_TAG, 44, 60) + b"\x00" * 48)
    put(t, bytes([0, 1, 2]) + struct.pack("<III", FRAME_TAG, 12, 0x7FFFFFF0))  # announces too much
    put(t, bytes([0, 100, 100]) + frame(b"ab")[:9])  # cut inside the header
    # Datagrams: byte 0 odd, then (length, flags, packet) per packet.
    def datagrams(packets):
        out = bytearray([1])
        for flags, p in packets:
            out += bytes([len(p), flags]) + p
        return bytes(out)
    put(t, datagrams([(1, rely(1, 7, b"body")), (1, rely(1, 7, b"body")), (1, rely(0, 0, b"free")),
                      (3, rely(1, 8, b"other port"))]))
    put(t, datagrams([(1, rely(2, 100, struct.pack("<III", 1, 2, 3))), (0, rely(9, 1, b"unknown type"))]))
    put(t, datagrams([(1, rely(1, i, bytes([i]))) for i in range(40)]))
    put(t, datagrams([(0, b"\x00" * 8), (0, b"\x00" * 3), (1, b"\xff" * 12)]))


# --- HTTP responses -------------------------------------------------------------

def seeds_http_response():
    t = "fuzz_http_response"
    headers = "Content-Type: application/json\r\nContent-Length: 17\r\nX-Custom: a: b\r\n"
    body = b'{"ok": true, "n": 1}'
    for kind in range(4):
        put(t, bytes([kind]) + struct.pack("<H", 200) + bytes([17]) + headers.encode() + b"\x00" +
            b"http://127.0.0.1:9/final\x00" + body)
    put(t, bytes([4]) + struct.pack("<H", 0) + bytes([255]) + b"\x00\x00Couldn't connect to server")
    put(t, bytes([0]) + struct.pack("<H", 404) + bytes([0]) + b"Server: x\r\n\r\n\x00\x00")
    put(t, bytes([2]) + struct.pack("<H", 206) + bytes([3]) + b"Content-Range: bytes 0-9/100\x00\x00" + bytes(range(10)))
    put(t, bytes([1]) + struct.pack("<H", 200) + bytes([255]) + b"\x00\x00" + b"\x00binary\xff" * 20)
    put(t, bytes([0]) + struct.pack("<H", 301) + bytes([0]) + b"Location: http://127.0.0.1:9/\r\nbad line\r\n: empty\r\n\x00\x00")


# --- Debugger requests ------------------------------------------------------------

def seeds_debugger_records():
    t = "fuzz_debugger_records"
    def request(entries):
        out = struct.pack("<i", len(entries))
        for command, body in entries:
            out += struct.pack("<I", command) + body
        return out
    structures = struct.pack("<I", 6) + b"".join(struct.pack("<IIi", kind, 0, -1) for kind in range(6))
    put(t, request([(4, structures)]))
    put(t, request([(4, struct.pack("<I", 2) + struct.pack("<IIi", 5, 0, 1) + struct.pack("<IIi", 1, 0, 1))]))
    put(t, request([(5, struct.pack("<I", 2) + struct.pack("<iii", 0, 0, 16) + struct.pack("<iii", 1, 250, 100))]))
    put(t, request([(6, struct.pack("<IIiiI", 0, 0, 1, 0, 1) + struct.pack("<I", 4) + b"new\x00"),
                    (6, struct.pack("<IIiiI", 5, 0, 2, 1, 0) + struct.pack("<d", 9.5)),
                    (6, struct.pack("<IIiiI", 1, 0, 0, 0, 0) + struct.pack("<d", -1))]))
    put(t, request([(0, struct.pack("<III", 2, 100000, 100001)), (1, struct.pack("<IQ", 1, 0xDEADBEEF)),
                    (3, struct.pack("<IQi", 1, 0x1000, 0))]))
    put(t, request([(2, struct.pack("<II", 1, 5) + struct.pack("<I", 6) + b"watch\x00" + struct.pack("<I", 4) + b"code")]))
    put(t, request([(7, struct.pack("<iII", 1, 0, 0)), (8, struct.pack("<i", 0x7F)), (9, struct.pack("<i", 0))]))
    put(t, request([(4, struct.pack("<I", 0xFFFFFFFF))]))  # a count the request cannot hold
    put(t, struct.pack("<i", -1))


# --- WAV files ----------------------------------------------------------------------

def tone(rate, seconds, channels, width):
    frames = int(rate * seconds)
    out = bytearray()
    for i in range(frames):
        v = math.sin(2 * math.pi * 440 * i / rate)
        for c in range(channels):
            s = v * (0.5 if c else 0.8)
            if width == 1:
                out += bytes([int(128 + 127 * s)])
            else:
                out += int(s * (2 ** (8 * width - 1) - 1)).to_bytes(width, "little", signed=True)
    return bytes(out)


def python_wav(rate, seconds, channels, width):
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(tone(rate, seconds, channels, width))
    return buf.getvalue()


def seeds_wav_read():
    t = "fuzz_wav_read"
    for rate, channels, width in [(8000, 1, 1), (22050, 1, 2), (44100, 2, 2), (48000, 2, 3), (16000, 1, 4)]:
        put(t, python_wav(rate, 0.01, channels, width))
    if shutil.which("sox") is None:
        print("sox is not installed: the sox WAV seeds were not made", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "src.wav")
        with open(src, "wb") as f:
            f.write(python_wav(22050, 0.02, 2, 2))
        variants = [
            ["-e", "floating-point", "-b", "32"],
            ["-e", "floating-point", "-b", "64"],
            ["-e", "u-law"],
            ["-e", "a-law"],
            ["-e", "ima-adpcm"],
            ["-e", "ms-adpcm"],
            ["-e", "gsm-full-rate", "-r", "8000", "-c", "1"],
            ["-b", "24", "-c", "4"],  # written in the extensible form
            ["-b", "8", "-e", "unsigned-integer", "-r", "11025", "-c", "1"],
            ["-b", "32", "-e", "signed-integer"],
        ]
        for i, v in enumerate(variants):
            out = os.path.join(d, "out%d.wav" % i)
            if subprocess.run(["sox", src] + v + [out], capture_output=True).returncode == 0:
                with open(out, "rb") as f:
                    put(t, f.read())


# --- MP3 files ----------------------------------------------------------------------

def seeds_mp3():
    t = "fuzz_mp3"
    if shutil.which("lame") is None:
        print("lame is not installed: the MP3 seeds were not made", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as d:
        variants = [
            (44100, 2, ["-b", "128"]),
            (44100, 1, ["-b", "32", "-m", "m"]),
            (22050, 2, ["-V", "4"]),
            (16000, 1, ["-b", "24", "--tt", "Title", "--ta", "Artist", "--add-id3v2"]),
            (48000, 2, ["--abr", "96", "-m", "j"]),
            (8000, 1, ["-b", "8", "--id3v1-only", "--tt", "short"]),
            (32000, 2, ["-b", "64", "-t"]),  # no info frame
        ]
        for i, (rate, channels, options) in enumerate(variants):
            src = os.path.join(d, "src%d.wav" % i)
            with open(src, "wb") as f:
                f.write(python_wav(rate, 0.15, channels, 2))
            out = os.path.join(d, "out%d.mp3" % i)
            if subprocess.run(["lame", "--quiet"] + options + [src, out], capture_output=True).returncode == 0:
                with open(out, "rb") as f:
                    data = f.read()
                put(t, data)
                if i == 0:
                    put(t, data[: len(data) // 2])  # cut in a frame


# --- Skeletons ------------------------------------------------------------------------

def seeds_skeleton():
    t = "fuzz_skeleton"
    data = os.path.join(ROOT, "..", "tests", "skeleton", "data")
    def read(name):
        with open(os.path.join(data, name), "rb") as f:
            return f.read()
    arm_atlas, arm_json = read("arm.atlas"), read("arm.json")
    walker_atlas, walker_json = read("walker.atlas"), read("walker.json")
    put(t, arm_atlas + b"\x00" + arm_json)
    put(t, walker_atlas + b"\x00" + walker_json)
    put(t, walker_atlas + b"\x00" + arm_json)  # regions the atlas does not have
    put(t, arm_atlas + b"\x00")  # no skeleton
    put(t, arm_atlas.replace(b"\n", b"\r\n") + b"\x00" + json.dumps(json.loads(arm_json)).encode())
    doc = json.loads(walker_json)
    doc.setdefault("events", {})["step"] = {"int": 1, "float": 0.5, "string": "left"}
    put(t, walker_atlas + b"\x00" + json.dumps(doc, indent=1).encode())
    # A mesh over the first region, with weights, and a bounding box.
    region = "upper"
    mesh = {"skeleton": {"width": 16, "height": 16},
            "bones": [{"name": "root"}, {"name": "tip", "parent": "root", "length": 8, "rotation": 30}],
            "slots": [{"name": "m", "bone": "root", "attachment": region}, {"name": "box", "bone": "tip", "attachment": "box"}],
            "skins": {"default": {
                "m": {region: {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1, 0, 1], "triangles": [0, 1, 2, 0, 2, 3],
                               "vertices": [2, 0, 0, 0, 0.5, 1, 0, 0, 0.5, 2, 0, 16, 0, 0.5, 1, 16, 0, 0.5,
                                            1, 0, 16, 16, 1, 1, 1, 0, 16, 1],
                               "hull": 4, "width": 16, "height": 16}},
                "box": {"box": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 8, 0, 0, 8]}}}},
            "animations": {"bend": {"bones": {"tip": {"rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]},
                                                                  {"time": 1, "angle": 90}]}},
                                    "deform": {"default": {"m": {region: [{"time": 0}, {"time": 0.5, "offset": 2,
                                                                                       "vertices": [1, 1, 2, 2]}]}}},
                                    "drawOrder": [{"time": 0.5, "offsets": [{"slot": "box", "offset": -1}]}]}}}
    put(t, arm_atlas + b"\x00" + json.dumps(mesh).encode())
    put(t, b"page.png\nsize: 0,0\n\nnext.png\nregion\n  xy: -5, -5\n  size: 99999, 99999\n\x00{}")
    put(t, b"\x00" + b"[]")


# --- Vector sprites ----------------------------------------------------------------------

def vector_description(png, jpeg):
    rect = ('{"fill": 0, "fill_points": [[0,0],[20,0],[20,10],[0,10]], "fill_triangles": [[0,1,2],[0,2,3]],'
            ' "fill_fringe_edges": [[0,1],[1,2],[2,3],[3,0]], "fill_fringe_offsets": [[-1,-1],[1,-1],[1,1],[-1,1]]}')
    solid = '{"type": "solid", "colour": [255, 0, 0]}'
    sprites = [
        {"name": "rect", "vector": {"dictionary": [{"type": "shape", "sub_shapes": [{"fills": [json.loads(solid)],
                                                                                     "meshes": [json.loads(rect)]}]}],
                                    "timeline": {"bounds": [0, 20, 0, 10], "frames": [
                                        {"objects": [{"item": 0}]},
                                        {"objects": [{"item": 0, "matrix": [0.5, 0.5, -0.5, 0.5, 4, 2],
                                                      "colour_multiply": [128, 256, 256, 200],
                                                      "colour_add": [10, 0, 0, 0]}]}]}}},
        {"name": "gradients", "vector": {"version": 5, "dictionary": [{"type": "shape", "sub_shapes": [{"fills": [
            {"type": "linear", "box": [0, 0, 32, 8], "entries": [[0, [0, 0, 0]], [128, [9, 9, 9, 9]], [255, [255, 255, 255]]]},
            {"type": "radial", "box": [0, 8, 32, 40], "entries": [[0, [255, 255, 255]], [255, [0, 0, 0]]]}],
            "meshes": [json.loads(rect), dict(json.loads(rect), fill=1)]}]}],
            "timeline": {"bounds": [0, 32, 0, 40], "frames": [{"objects": [{"item": 0}]}]}}},
        {"name": "bitmaps", "vector": {"dictionary": [
            {"type": "bitmap", "id": 7, "png": png},
            {"type": "bitmap", "id": 8, "jpeg": jpeg, "alpha": png},
            {"type": "shape", "id": 1, "sub_shapes": [{"fills": [
                {"type": "bitmap", "bitmap": 7, "width": 2, "height": 2, "box": [0, 0, 16, 16], "repeat": True},
                {"type": "bitmap", "bitmap": 8, "width": 2, "height": 2, "box": [0, 16, 16, 24]}],
                "meshes": [json.loads(rect), dict(json.loads(rect), fill=1)]}]}],
            "timeline": {"bounds": [0, 16, 0, 24], "frames": [{"objects": [{"item": 2}]}]}}},
        {"name": "lines", "vector": {"version": 4, "dictionary": [{"type": "shape", "sub_shapes": [{
            "lines": [[255, 255, 255]], "meshes": [{"line": 0, "line_points": [[0, 0], [20, 0], [20, 2], [0, 2]],
                                                     "line_triangles": [[0, 1, 2], [0, 2, 3]]}]}]},
            {"type": "empty"}],
            "timeline": {"bounds": [0, 20, 0, 2], "frames": [{"objects": [{"item": 0}, {"item": 1, "present": False}]}]}}},
        {"name": "masks", "precise": True, "vector": {"dictionary": [
            {"type": "shape", "sub_shapes": [{"fills": [json.loads(solid)], "meshes": [json.loads(rect)]}]},
            {"type": "shape", "sub_shapes": [{"fills": [json.loads(solid)], "meshes": [json.loads(rect)]}]}],
            "timeline": {"bounds": [0, 8, 0, 4], "frames": [{"objects": [
                {"item": 0, "depth": 1, "clip_depth": 2}, {"item": 1, "depth": 2}]}]},
            "masks": [["#.#.#.#.", "########", "........", "##....##"]]}},
    ]
    return {"header": {"generation": 2}, "sprites": sprites}


def words(data, at):
    return struct.unpack_from("<I", data, at)[0]


def vector_entries(game):
    """The vector data after each kind-1 entry of the SPRT chunk."""
    at = 8
    while at + 8 <= len(game):
        tag, length = game[at:at + 4], words(game, at + 4)
        if tag == b"SPRT":
            body, end = at + 8, at + 8 + length
            count = words(game, body)
            offsets = [words(game, body + 4 + 4 * i) for i in range(count)] + [end]
            for i in range(count):
                p = offsets[i] + 14 * 4
                if words(game, p) != 0xFFFFFFFF or words(game, p + 8) != 1:
                    continue
                p += 12
                if words(game, p) != 7:
                    p += 8  # playback speed and its type
                yield game[p + 4:offsets[i + 1]]
            return
        at += 8 + length


def seeds_vector_sprite():
    t = "fuzz_vector_sprite"
    gamepack = os.environ.get("GAMEPACK", os.path.join(ROOT, "..", "build", "test", "tools", "gamepack", "gamepack"))
    if not os.path.exists(gamepack):
        print("no gamepack at %s (set GAMEPACK): the vector seeds were not made" % gamepack, file=sys.stderr)
        return
    tests = os.path.join(ROOT, "..", "tests")
    with tempfile.TemporaryDirectory() as d:
        shutil.copy(os.path.join(tests, "render", "data", "quad_2x2.png"), os.path.join(d, "quad.png"))
        shutil.copy(os.path.join(tests, "draw", "data", "blocks.jpg"), os.path.join(d, "blocks.jpg"))
        with open(os.path.join(d, "game.json"), "w") as f:
            json.dump(vector_description("quad.png", "blocks.jpg"), f)
        out = os.path.join(d, "game.ios")
        subprocess.run([gamepack, os.path.join(d, "game.json"), "-o", out], check=True)
        with open(out, "rb") as f:
            game = f.read()
    for i, data in enumerate(vector_entries(game)):
        # As a stand-alone file, and as game data with and without precise
        # collision.
        for choice in (0, 1, 2) if i < 2 else (i % 3,):
            put(t, bytes([choice]) + data)


SEEDS = {
    "fuzz_csv": seeds_csv,
    "fuzz_json": seeds_json,
    "fuzz_buffer_load": seeds_buffer_load,
    "fuzz_ds_secure": seeds_ds_secure,
    "fuzz_model3d": seeds_model3d,
    "fuzz_gamepad_db": seeds_gamepad_db,
    "fuzz_highscore": seeds_highscore,
    "fuzz_net_frames": seeds_net_frames,
    "fuzz_http_response": seeds_http_response,
    "fuzz_debugger_records": seeds_debugger_records,
    "fuzz_wav_read": seeds_wav_read,
    "fuzz_mp3": seeds_mp3,
    "fuzz_skeleton": seeds_skeleton,
    "fuzz_vector_sprite": seeds_vector_sprite,
}

if __name__ == "__main__":
    for name in sys.argv[1:] or SEEDS:
        SEEDS[name]()
