#!/usr/bin/env python3
"""Ashen Drift's sounds: every effect and the music track, synthesised.

    gen_sounds.py [--out DIR] [--no-encode]
        Writes DIR/sounds/*.wav (sounds 0-15, 17 and 18: 16-bit mono PCM at
        22050 Hz), DIR/sounds/mus_ashen_drift.ogg (sound 16, the looping
        music, Ogg Vorbis made by oggenc from vorbis-tools) and
        DIR/sounds.json, the sounds part of the game description: the keys
        "sounds" (numbers 0..18, the numbers the game code uses, every one
        in audio group 0) and "audio_groups" (groups 0, 1 and 2; the game
        loads 1 and 2 at start). Default DIR: game/data/ashen beside this
        script's folder.
        With --no-encode the music is written as DIR/sounds/mus_ashen_drift.wav
        (the samples the Ogg file is encoded from) instead of the Ogg file,
        so the rest can be checked where no encoder is installed.

Standard library only, apart from oggenc for the music. The samples are
deterministic (fixed seeds, no clock), so running it again gives the same
WAV files; the Ogg file depends on the encoder's version, which is why the
generated files are committed and the build never needs the encoder.
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

RATE = 22050
MUSIC_NAME = "mus_ashen_drift"
# Fixed Ogg stream serial: oggenc picks a random one otherwise.
OGG_SERIAL = 0x41534844

# ------------------------------------------------------------------ signal kit


class Noise:
    """White noise from a 32-bit linear congruential generator, in [-1, 1)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def __call__(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def seconds(n):
    return int(round(n * RATE))


def envelope(i, n, attack, curve):
    """Linear attack over `attack` samples, then an exponential-ish decay to 0 at n."""
    if i < attack:
        return i / attack
    t = (i - attack) / max(1, n - attack)
    return (1.0 - t) ** curve


class Lowpass:
    """One-pole low-pass filter with a cut-off in Hz (changeable per sample)."""

    def __init__(self, cutoff):
        self.y = 0.0
        self.set(cutoff)

    def set(self, cutoff):
        self.a = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)

    def __call__(self, x):
        self.y += self.a * (x - self.y)
        return self.y


def sweep(n, f0, f1):
    """Phases (radians) of a tone gliding exponentially from f0 to f1 Hz."""
    phase = 0.0
    out = []
    for i in range(n):
        f = f0 * (f1 / f0) ** (i / max(1, n - 1))
        out.append(phase)
        phase += 2.0 * math.pi * f / RATE
    return out


def normalise(samples, peak=0.8):
    top = max(1e-9, max(abs(s) for s in samples))
    return [s * peak / top for s in samples]


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


# ---------------------------------------------------------------- the effects


def thud(length, f0, f1, grit, seed, cutoff=900.0):
    """A footstep or landing: a falling low tone and a burst of filtered noise."""
    n = seconds(length)
    noise, lp = Noise(seed), Lowpass(cutoff)
    phases = sweep(n, f0, f1)
    out = []
    for i in range(n):
        body = math.sin(phases[i]) * envelope(i, n, seconds(0.003), 3.0)
        dirt = lp(noise()) * grit * envelope(i, n, seconds(0.001), 6.0)
        out.append(body + dirt)
    return normalise(out, 0.7)


def swish(length, low, high, seed, growl=0.0, growl_hz=90.0):
    """A blade or claw through the air: noise through a low-pass that opens and closes."""
    n = seconds(length)
    noise, lp1, lp2 = Noise(seed), Lowpass(low), Lowpass(low)
    phases = sweep(n, growl_hz, growl_hz * 0.6)
    out = []
    for i in range(n):
        t = i / n
        shape = math.sin(math.pi * t) ** 2  # rises and falls
        lp1.set(low + (high - low) * shape)
        lp2.set(low + (high - low) * shape)
        x = noise()
        band = lp1(x) - 0.6 * lp2(lp1(x))
        voice = growl * math.sin(phases[i] + 0.8 * math.sin(3 * phases[i])) * shape
        out.append((band * 2.5 + voice) * envelope(i, n, seconds(0.02), 1.5))
    return normalise(out, 0.75)


def clang(length, partials, seed, hit=0.5):
    """A struck metal plate: inharmonic partials with a short noise strike."""
    n = seconds(length)
    noise = Noise(seed)
    out = []
    for i in range(n):
        t = i / RATE
        ring = sum(a * math.sin(2 * math.pi * f * t) * math.exp(-t * d) for f, a, d in partials)
        strike = noise() * hit * math.exp(-t * 60.0)
        out.append(ring + strike)
    return normalise(out, 0.75)


def voice(length, f0, f1, seed, rasp=0.4, vibrato=6.0, cutoff=1400.0, curve=1.2):
    """A creature's cry: a buzzing tone with vibrato and breath, low-passed."""
    n = seconds(length)
    noise, lp = Noise(seed), Lowpass(cutoff)
    phase = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        f = f0 * (f1 / f0) ** (i / max(1, n - 1)) * (1.0 + 0.04 * math.sin(2 * math.pi * vibrato * t))
        phase += 2 * math.pi * f / RATE
        buzz = math.sin(phase) + 0.5 * math.sin(2 * phase) + 0.33 * math.sin(3 * phase) + 0.25 * math.sin(4 * phase)
        out.append(lp(buzz + rasp * noise()) * envelope(i, n, seconds(0.015), curve))
    return normalise(out, 0.75)


def jump(length, f0, f1, seed, air=0.5):
    """A jump: a rising tone over a puff of air."""
    n = seconds(length)
    noise, lp = Noise(seed), Lowpass(2500.0)
    phases = sweep(n, f0, f1)
    out = []
    for i in range(n):
        e = envelope(i, n, seconds(0.01), 2.0)
        out.append((0.6 * math.sin(phases[i]) + air * lp(noise())) * e)
    return normalise(out, 0.6)


def squish(seed):
    """The mushroom's death and dodge: a wet, wobbling squelch."""
    n = seconds(0.35)
    noise, lp = Noise(seed), Lowpass(700.0)
    phases = sweep(n, 260.0, 80.0)
    out = []
    for i in range(n):
        t = i / RATE
        wobble = 1.0 + 0.5 * math.sin(2 * math.pi * 23.0 * t)
        out.append((math.sin(phases[i]) * wobble + 1.2 * lp(noise())) * envelope(i, n, seconds(0.005), 2.0))
    return normalise(out, 0.7)


def headshot(seed):
    """A hit on the head: a sharp crack and a high, ringing ping."""
    crack = thud(0.06, 900.0, 300.0, 2.0, seed, cutoff=6000.0)
    ping = clang(0.4, [(1760.0, 1.0, 9.0), (2640.0, 0.5, 14.0), (3950.0, 0.3, 20.0)], seed + 1, hit=0.0)
    return normalise(mix(crack, [0.7 * s for s in ping]), 0.8)


def blip():
    """Sound 15, never played: a short sine blip."""
    n = seconds(0.1)
    return [0.5 * math.sin(2 * math.pi * 880.0 * i / RATE) * envelope(i, n, seconds(0.005), 2.0) for i in range(n)]


# ------------------------------------------------------------------ the music


def midi(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def music():
    """Sound 16: 16 seconds in D minor at 60 bpm (4 bars of 4 s), a loop.

    A slow pad, a bass and a sparse arpeggio. Every note ends inside the
    loop, so its end meets its start without a click."""
    bar = 4.0
    chords = [(50, [62, 65, 69]), (46, [58, 62, 65]), (48, [60, 64, 67]), (45, [57, 61, 64])]  # Dm Bb C A
    n = seconds(bar * len(chords))
    out = [0.0] * n
    noise = Noise(0x5EED)
    wind = Lowpass(300.0)

    def note(start, length, freq, gain, attack, partials):
        s0, count = seconds(start), seconds(length)
        a = seconds(attack)
        for i in range(count):
            if s0 + i >= n:
                break
            t = i / RATE
            e = min(1.0, i / a) if i < a else 1.0
            e *= min(1.0, (count - i) / seconds(0.4))  # release
            out[s0 + i] += gain * e * sum(w * math.sin(2 * math.pi * freq * k * t) for k, w in partials)

    for c, (bass, triad) in enumerate(chords):
        t0 = c * bar
        for tone in triad:
            note(t0 + 0.05, bar - 0.1, midi(tone), 0.10, 1.2, [(1, 1.0), (2, 0.3), (3, 0.1)])
            note(t0 + 0.05, bar - 0.1, midi(tone) * 1.003, 0.06, 1.5, [(1, 1.0)])  # a slow beat
        note(t0, 1.9, midi(bass - 12), 0.28, 0.02, [(1, 1.0), (2, 0.45), (3, 0.2)])
        note(t0 + 2.0, 1.9, midi(bass - 12), 0.22, 0.02, [(1, 1.0), (2, 0.45), (3, 0.2)])
        arpeggio = [triad[0] + 12, triad[1] + 12, triad[2] + 12, triad[1] + 12]
        for k, tone in enumerate(arpeggio):
            note(t0 + k * 1.0 + 0.5, 0.45, midi(tone), 0.08, 0.005, [(1, 1.0), (3, 0.15)])
    # Ash on the wind, faded in and out with the loop.
    for i in range(n):
        swell = math.sin(math.pi * i / n) ** 2
        out[i] += 0.12 * swell * wind(noise())
    return normalise(out, 0.7)


# ---------------------------------------------------------- the sound numbers

# (number, name, what it is in the game, samples); 16 is the music.
def effects():
    return [
        (0, "snd_mushroom_squish", "mushroom death and dodge", squish(0x1000)),
        (1, "snd_step", "default: player footstep, dodge and death; reptile dodge",
         thud(0.09, 140.0, 70.0, 0.8, 0x1001)),
        (2, "snd_player_jump", "player jump and wall jump", jump(0.18, 280.0, 640.0, 0x1002)),
        (3, "snd_player_land", "player land", thud(0.16, 110.0, 55.0, 1.0, 0x1003)),
        (4, "snd_player_poise_break", "player poise break",
         clang(0.6, [(523.0, 1.0, 6.0), (1330.0, 0.6, 9.0), (2170.0, 0.4, 13.0)], 0x1004)),
        (5, "snd_player_hurt", "player hurt", voice(0.25, 210.0, 140.0, 0x1005, rasp=0.5)),
        (6, "snd_player_attack_1", "player attack 1", swish(0.2, 600.0, 5200.0, 0x1006)),
        (7, "snd_player_attack_2", "player attack 2", swish(0.28, 400.0, 3600.0, 0x1007)),
        (8, "snd_reptile_jump", "reptile jump", jump(0.26, 120.0, 260.0, 0x1008, air=0.8)),
        (9, "snd_reptile_land", "reptile land", thud(0.3, 75.0, 38.0, 1.4, 0x1009, cutoff=600.0)),
        (10, "snd_reptile_step", "reptile footstep; every mushroom sound",
         thud(0.13, 85.0, 45.0, 1.2, 0x100A, cutoff=1200.0)),
        (11, "snd_reptile_poise_break", "reptile poise break",
         clang(0.7, [(196.0, 1.0, 5.0), (467.0, 0.7, 7.0), (811.0, 0.4, 10.0)], 0x100B, hit=0.8)),
        (12, "snd_reptile_death", "reptile death", voice(1.0, 150.0, 48.0, 0x100C, rasp=0.7, vibrato=9.0,
                                                         cutoff=900.0, curve=0.8)),
        (13, "snd_reptile_attack_1", "reptile attack 1", swish(0.35, 300.0, 2600.0, 0x100D, growl=0.6)),
        (14, "snd_reptile_attack_2", "reptile attack 2", swish(0.45, 250.0, 2000.0, 0x100E, growl=0.9,
                                                               growl_hz=70.0)),
        (15, "snd_blip", "unused", blip()),
        (17, "snd_reptile_hurt", "reptile hurt", voice(0.3, 320.0, 190.0, 0x1011, rasp=0.9, vibrato=28.0,
                                                       cutoff=2200.0)),
        (18, "snd_headshot", "headshot", headshot(0x1012)),
    ]


# ---------------------------------------------------------------- the files


def write_wav(path, samples):
    """16-bit mono PCM at RATE, little-endian, samples in [-1, 1]."""
    pcm = bytearray()
    for s in samples:
        v = int(round(max(-1.0, min(1.0, s)) * 32767))
        pcm += struct.pack("<h", v)
    header = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(pcm))
    with open(path, "wb") as f:
        f.write(header + pcm)


def encode_ogg(wav_path, ogg_path):
    encoder = shutil.which("oggenc")
    if encoder is None:
        raise SystemExit("gen_sounds: oggenc not found (install vorbis-tools, or use --no-encode)")
    result = subprocess.run([encoder, "-Q", "-q", "3", "--serial", str(OGG_SERIAL), "--discard-comments",
                             "-o", ogg_path, wav_path], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("gen_sounds: oggenc failed: " + result.stderr.strip())


def build(out, encode=True):
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    records = {}
    for number, name, role, samples in effects():
        write_wav(os.path.join(folder, name + ".wav"), samples)
        records[number] = {"name": name, "file": "sounds/%s.wav" % name}
    if encode:
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, MUSIC_NAME + ".wav")
            write_wav(wav, music())
            encode_ogg(wav, os.path.join(folder, MUSIC_NAME + ".ogg"))
    else:
        write_wav(os.path.join(folder, MUSIC_NAME + ".wav"), music())
    # In memory and decoded when played; the game loops it.
    records[16] = {"name": MUSIC_NAME, "file": "sounds/%s.ogg" % MUSIC_NAME, "kind": 102}
    part = {
        "audio_groups": ["audiogroup_default", "audiogroup_music", "audiogroup_effects"],
        "sounds": [dict(records[n], group=0) for n in range(19)],
    }
    with open(os.path.join(out, "sounds.json"), "w") as f:
        f.write("{\n")
        f.write(' "audio_groups": %s,\n' % json.dumps(part["audio_groups"]))
        f.write(' "sounds": [\n')
        f.write(",\n".join("  " + json.dumps(s) for s in part["sounds"]))
        f.write("\n ]\n}\n")


def main(argv):
    out = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data", "ashen")
    encode = True
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--out" and args:
            out = args.pop(0)
        elif a == "--no-encode":
            encode = False
        else:
            raise SystemExit("usage: gen_sounds.py [--out DIR] [--no-encode]")
    build(out, encode)


if __name__ == "__main__":
    main(sys.argv[1:])
