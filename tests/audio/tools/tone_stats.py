#!/usr/bin/env python3
"""Measures the main tone of a 16-bit PCM WAV file, without numpy.

Usage: tone_stats.py FILE.wav [CHANNEL]
Prints "<frequency Hz> <rms>" for the chosen channel (default 0): the
frequency of the strongest FFT bin of a Hann-windowed 32768-sample stretch
from the middle of the file, refined by a parabola through the log
magnitudes of that bin and its neighbours; the RMS over the whole channel
(full scale 1.0).
"""
import cmath
import math
import struct
import sys
import wave


def fft(x):
    n = len(x)
    if n == 1:
        return x
    even = fft(x[0::2])
    odd = fft(x[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k] = even[k] + t
        out[k + n // 2] = even[k] - t
    return out


def main():
    path = sys.argv[1]
    channel = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit("only 16-bit files")
        channels = w.getnchannels()
        rate = w.getframerate()
        raw = w.readframes(w.getnframes())
    values = struct.unpack("<%dh" % (len(raw) // 2), raw)
    samples = [v / 32768.0 for v in values[channel::channels]]
    rms = math.sqrt(sum(s * s for s in samples) / len(samples))
    n = 32768
    if len(samples) < n:
        sys.exit("too short")
    start = (len(samples) - n) // 2
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1)) for i in range(n)]
    spectrum = fft([complex(samples[start + i] * window[i]) for i in range(n)])
    mags = [abs(c) for c in spectrum[: n // 2]]
    k = max(range(1, n // 2 - 1), key=lambda i: mags[i])
    a, b, c = (math.log(max(mags[i], 1e-12)) for i in (k - 1, k, k + 1))
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    print("%.3f %.5f" % ((k + shift) * rate / n, rms))


if __name__ == "__main__":
    main()
