#!/usr/bin/env python3
"""Writes tests/audio/data/tone.mp3: half a second of a 440 Hz sine at
amplitude 0.5, mono, 22050 Hz, 32 kbit/s, constant bit rate without an
info frame (the decoded length includes the encoder's delay), encoded by
the system's MP3 encoder library (libmp3lame.so.0) through ctypes. The
file is committed; run this again only to remake it."""
import ctypes
import math
import os
import sys

RATE, SECONDS, HZ = 22050, 0.5, 440.0

lame = ctypes.CDLL("libmp3lame.so.0")
lame.lame_init.restype = ctypes.c_void_p
for name in ("lame_set_num_channels", "lame_set_in_samplerate", "lame_set_out_samplerate",
             "lame_set_brate", "lame_set_mode", "lame_set_quality", "lame_set_bWriteVbrTag"):
    getattr(lame, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
lame.lame_init_params.argtypes = [ctypes.c_void_p]
lame.lame_encode_buffer.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_short),
                                    ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_ubyte), ctypes.c_int]
lame.lame_encode_flush.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ubyte), ctypes.c_int]
lame.lame_close.argtypes = [ctypes.c_void_p]

g = lame.lame_init()
lame.lame_set_num_channels(g, 1)
lame.lame_set_in_samplerate(g, RATE)
lame.lame_set_out_samplerate(g, RATE)
lame.lame_set_brate(g, 32)
lame.lame_set_mode(g, 3)  # mono
lame.lame_set_quality(g, 2)
lame.lame_set_bWriteVbrTag(g, 0)
assert lame.lame_init_params(g) == 0

n = int(RATE * SECONDS)
pcm = (ctypes.c_short * n)(*[int(round(16384 * math.sin(2 * math.pi * HZ * i / RATE))) for i in range(n)])
out = (ctypes.c_ubyte * (n + 7200))()
size = lame.lame_encode_buffer(g, pcm, pcm, n, out, len(out))
size += lame.lame_encode_flush(g, ctypes.cast(ctypes.addressof(out) + size, ctypes.POINTER(ctypes.c_ubyte)),
                               len(out) - size)
data = bytearray(out[:size])
lame.lame_close(g)
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "tone.mp3")
with open(path, "wb") as f:
    f.write(data)
print(path, len(data), "bytes", file=sys.stderr)
