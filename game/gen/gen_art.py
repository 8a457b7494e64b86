#!/usr/bin/env python3
"""Ashen Drift's art: every sprite frame and the tile set, drawn from code.

    gen_art.py [--out DIR]
        Writes DIR/art/*.png and DIR/sprites.json (default DIR: the folder
        game/data/ashen beside this script's folder). sprites.json is the
        sprites-and-backgrounds part of the game description: the keys
        "sprites" (numbers 0..38, the numbers the game code uses) and
        "backgrounds" (background 0: the 32-pixel collision tile set).

    gen_art.py merge PART.json [PART.json ...] -o GAME.json
        Joins description parts into the one description gamepack reads.
        Each part holds top-level keys no other part holds; a key found in
        two parts is an error. File names inside "sprites" (frames) and
        "backgrounds" (image) are rewritten relative to GAME.json's folder,
        so the parts may live in other folders than the result.

Standard library only: the PNG writer is zlib + struct. The output is
deterministic (fixed seeds), so running it again gives the same files.
"""
import json
import math
import os
import random
import struct
import sys
import zlib

# ---------------------------------------------------------------- PNG + canvas


def write_png(path, w, h, rgba):
    """Writes 8-bit RGBA pixels (a bytearray, rows top first) as a PNG."""
    def chunk(tag, body):
        crc = zlib.crc32(tag + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", crc)

    raw = bytearray()
    stride = w * 4
    for y in range(h):
        raw.append(0)  # filter: none
        raw += rgba[y * stride:(y + 1) * stride]
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


OUTLINE = (22, 15, 20, 255)
LIGHT = (-0.55, -0.75)  # light from the upper left (unit-ish vector)


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def shade(col, k):
    """Scales a colour's brightness; k > 1 lightens toward a warm white."""
    r, g, b = col[:3]
    if k >= 1.0:
        t = min(k - 1.0, 1.0)
        return (clamp8(r + (255 - r) * t * 0.6), clamp8(g + (240 - g) * t * 0.6), clamp8(b + (220 - b) * t * 0.6), 255)
    return (clamp8(r * k), clamp8(g * k), clamp8(b * k), 255)


def ramp(col, n):
    """Three-tone pixel-art shading from a surface normal's light term n in [-1, 1]."""
    if n > 0.45:
        return shade(col, 1.25)
    if n > -0.15:
        return col
    if n > -0.6:
        return shade(col, 0.72)
    return shade(col, 0.52)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [None] * (w * h)  # None: transparent; else an RGBA tuple

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return None

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def blend(self, x, y, c, a):
        """Draws c over the pixel with opacity a (0..1); over nothing it stays translucent."""
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        old = self.px[y * self.w + x]
        if old is None:
            self.px[y * self.w + x] = (c[0], c[1], c[2], clamp8(255 * a))
            return
        oa = old[3] / 255.0
        na = a + oa * (1 - a)
        mix = [clamp8((c[i] * a + old[i] * oa * (1 - a)) / na) for i in range(3)]
        self.px[y * self.w + x] = (mix[0], mix[1], mix[2], clamp8(255 * na))

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                self.px[y * self.w + x] = c

    def ellipse(self, cx, cy, rx, ry, col, shaded=True):
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                d = dx * dx + dy * dy
                if d <= 1.0:
                    n = dx * LIGHT[0] + dy * LIGHT[1]  # > 0 on the side facing the light
                    self.put(x, y, ramp(col, n) if shaded else col)

    def capsule(self, p0, p1, r, col):
        """A limb: the points within r of the segment, shaded by their normal."""
        (x0, y0), (x1, y1) = p0, p1
        vx, vy = x1 - x0, y1 - y0
        ll = vx * vx + vy * vy
        for y in range(int(min(y0, y1) - r) - 1, int(max(y0, y1) + r) + 2):
            for x in range(int(min(x0, x1) - r) - 1, int(max(x0, x1) + r) + 2):
                px, py = x + 0.5, y + 0.5
                t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - x0) * vx + (py - y0) * vy) / ll))
                cx, cy = x0 + vx * t, y0 + vy * t
                dx, dy = px - cx, py - cy
                d = math.hypot(dx, dy)
                if d <= r:
                    n = 0.0 if d == 0 else (dx * LIGHT[0] + dy * LIGHT[1]) / d
                    self.put(x, y, ramp(col, n * min(1.0, d / max(r, 0.01) + 0.3)))

    def polygon(self, pts, col, shaded=True):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        cx, cy = sum(xs) / len(xs), sum(ys) / len(ys)
        span = max(max(xs) - min(xs), max(ys) - min(ys), 1) / 2
        for y in range(int(min(ys)), int(max(ys)) + 1):
            py = y + 0.5
            nodes = []
            j = len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi < py) != (yj < py):
                    nodes.append(xi + (py - yi) / (yj - yi) * (xj - xi))
                j = i
            nodes.sort()
            for k in range(0, len(nodes) - 1, 2):
                for x in range(int(math.ceil(nodes[k] - 0.5)), int(math.floor(nodes[k + 1] - 0.5)) + 1):
                    if shaded:
                        n = ((x + 0.5 - cx) * LIGHT[0] + (py - cy) * LIGHT[1]) / span
                        self.put(x, y, ramp(col, n))
                    else:
                        self.put(x, y, col)

    def line(self, p0, p1, col, a=1.0):
        (x0, y0), (x1, y1) = p0, p1
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            x, y = int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t)
            if a >= 1.0:
                self.put(x, y, col)
            else:
                self.blend(x, y, col, a)

    def outline(self, col=OUTLINE):
        """A one-pixel dark rim around every opaque shape: readable silhouettes."""
        add = []
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y * self.w + x] is not None:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    q = self.get(x + dx, y + dy)
                    if q is not None and q[3] > 200 and q != col:
                        add.append((x, y))
                        break
        for x, y in add:
            self.px[y * self.w + x] = col

    def bytes(self):
        out = bytearray(self.w * self.h * 4)
        for i, c in enumerate(self.px):
            if c is not None:
                out[i * 4:i * 4 + 4] = bytes(c)
        return out


def arc(c, cx, cy, r0, r1, a0, a1, col, alpha=0.75):
    """A slash trail: the ring between radii r0 and r1 from angle a0 to a1 (degrees, y down)."""
    lo, hi = min(a0, a1), max(a0, a1)
    for y in range(int(cy - r1) - 1, int(cy + r1) + 2):
        for x in range(int(cx - r1) - 1, int(cx + r1) + 2):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if r0 <= d <= r1:
                ang = math.degrees(math.atan2(dy, dx))
                for a in (ang, ang + 360, ang - 360):
                    if lo <= a <= hi:
                        # brightest at the leading edge of the swing
                        f = (a - lo) / max(hi - lo, 1)
                        if a1 < a0:
                            f = 1 - f
                        c.blend(x, y, col, alpha * (0.25 + 0.75 * f))
                        break


def polar(p, ang, length):
    """The point length away from p at angle ang (degrees; 0 straight down, positive toward +x)."""
    a = math.radians(ang)
    return (p[0] + math.sin(a) * length, p[1] + math.cos(a) * length)


# ---------------------------------------------------------------- fighters

# Player palette: a hooded ash-walker with a rust scarf and a pale blade.
P_CLOAK = (74, 80, 104, 255)
P_CLOAK_BACK = (52, 56, 76, 255)
P_SKIN = (222, 176, 138, 255)
P_SCARF = (178, 62, 44, 255)
P_LEG = (60, 52, 50, 255)
P_BOOT = (92, 64, 44, 255)
P_BLADE = (214, 222, 230, 255)
P_HILT = (150, 110, 50, 255)
SLASH = (255, 236, 190, 255)


def humanoid(pose, w=64, h=64):
    """Draws the player from a pose: joint angles in degrees (0 points down)."""
    c = Canvas(w, h)
    hip = pose.get("hip", (32, 35))
    hip = (hip[0], hip[1] - 2)  # feet (hip + 20) on the body box's last row, 55
    lean = pose.get("lean", 0)
    shoulder = polar(hip, 180 + lean, 12)
    neck = polar(hip, 180 + lean, 15)
    head = polar(hip, 180 + lean, 20)

    def leg(th, sh, col, boot):
        knee = polar(hip, th, 10)
        foot = polar(knee, sh, 10)
        c.capsule(hip, knee, 3.2, col)
        c.capsule(knee, foot, 2.8, col)
        c.ellipse(foot[0] + 1.5, foot[1] - 0.5, 3.2, 2.0, boot)

    def arm(up, lo, col):
        elbow = polar(shoulder, up, 7)
        hand = polar(elbow, lo, 6)
        c.capsule(shoulder, elbow, 2.5, col)
        c.capsule(elbow, hand, 2.2, col)
        c.ellipse(hand[0], hand[1], 2.0, 2.0, P_SKIN)
        return hand

    # back limbs first, darker
    leg(pose["back_leg"][0], pose["back_leg"][1], shade(P_LEG, 0.7), shade(P_BOOT, 0.7))
    arm(pose["back_arm"][0], pose["back_arm"][1], P_CLOAK_BACK)
    # cloak: a trapezoid from the shoulders flaring behind the body
    flutter = pose.get("cloak", 0)
    back = -1
    cl = [polar(shoulder, 270, 4), polar(shoulder, 90, 4),
          polar(hip, 90 + lean * 0.5, 5), (hip[0] + back * (9 + flutter), hip[1] + 6 - flutter * 0.3),
          (hip[0] + back * (6 + flutter * 0.5), hip[1] - 4)]
    c.polygon(cl, P_CLOAK)
    c.capsule(shoulder, hip, 5.0, P_CLOAK)
    leg(pose["front_leg"][0], pose["front_leg"][1], P_LEG, P_BOOT)
    # head: hood with a face opening and a scarf at the neck
    c.ellipse(head[0], head[1], 5.5, 6.0, P_CLOAK)
    c.polygon([(head[0] - 5, head[1] - 2), (head[0] - 8 - flutter * 0.3, head[1] + 1), (head[0] - 3, head[1] + 3)], P_CLOAK_BACK)
    face = (head[0] + 2.2, head[1] + 0.8)
    c.ellipse(face[0], face[1], 2.6, 3.2, P_SKIN, shaded=False)
    c.put(int(face[0] + 1), int(face[1] - 0.5), (30, 24, 30, 255))
    c.capsule((neck[0] - 4, neck[1] + 1), (neck[0] + 3, neck[1] + 1), 2.0, P_SCARF)
    c.capsule((neck[0] - 3, neck[1] + 1), (neck[0] - 8 - flutter, neck[1] + 3 + flutter * 0.2), 1.5, P_SCARF)
    hand = arm(pose["front_arm"][0], pose["front_arm"][1], P_CLOAK)
    sword = pose.get("sword")
    if sword is not None:
        tip = polar(hand, sword, 17)
        guard0, guard1 = polar(hand, sword + 90, 2.5), polar(hand, sword - 90, 2.5)
        c.line(guard0, guard1, P_HILT)
        c.capsule(polar(hand, sword, 2), tip, 1.1, P_BLADE)
    if "slash" in pose:
        a0, a1 = pose["slash"]
        arc(c, shoulder[0], shoulder[1], 16, 24, a0, a1, SLASH)
    for fx in pose.get("dust", []):
        c.ellipse(fx[0], fx[1], fx[2], fx[2] * 0.6, (150, 140, 130, 255))
    c.outline()
    if "pain" in pose:
        # a white flash rim reads as "hit" even on a small sprite
        for y in range(h):
            for x in range(w):
                p = c.get(x, y)
                if p == OUTLINE:
                    c.put(x, y, (250, 240, 240, 255))
    return c


def to_screen_angle(deg_from_down):
    """Converts this file's limb angle (0 down, +x positive) to an atan2 angle for arcs."""
    return 90 - deg_from_down


def player_frames():
    s = {}
    # 5 rest: slow breathing
    s[5] = [humanoid({"hip": (32, 35 + (1 if i in (1, 2) else 0)), "lean": 3 - (1 if i in (1, 2) else 0),
                      "back_leg": (-8, -2), "front_leg": (10, 2),
                      "back_arm": (-12, -5), "front_arm": (14 + i % 2 * 2, 40), "sword": 150 + i % 2 * 3,
                      "cloak": i % 2})
            for i in range(4)]
    # 6 run: eight-step cycle
    run = []
    for i in range(8):
        t = i / 8 * 2 * math.pi
        run.append(humanoid({"hip": (32, 35 - abs(math.sin(t)) * 1.5), "lean": 14,
                             "back_leg": (35 * math.sin(t + math.pi), 35 * math.sin(t + math.pi) - 25 - 20 * max(0, math.cos(t + math.pi))),
                             "front_leg": (35 * math.sin(t), 35 * math.sin(t) - 25 - 20 * max(0, math.cos(t))),
                             "back_arm": (30 * math.sin(t), 50), "front_arm": (-30 * math.sin(t) + 10, 60),
                             "sword": 200, "cloak": 3 + (i % 2) * 2}))
    s[6] = run
    # 7 air: tucked, rising and falling
    s[7] = [humanoid({"hip": (32, 33), "lean": 6, "back_leg": (-20, -60), "front_leg": (40, -20),
                      "back_arm": (-120, -90), "front_arm": (120 - i * 20, 150), "sword": 160, "cloak": 4 + i * 2})
            for i in range(2)]
    # 8 wall: pressed against a wall, one hand on it
    s[8] = [humanoid({"hip": (32, 36 - i), "lean": -8, "back_leg": (30, -10), "front_leg": (60, 0),
                      "back_arm": (100, 150), "front_arm": (-150, -170), "sword": 200, "cloak": 1 + i})
            for i in range(2)]
    # 9 pain: thrown back, flashing
    s[9] = [humanoid({"hip": (30 - i, 35), "lean": -20 - i * 6, "back_leg": (-25, -10), "front_leg": (20, 20),
                      "back_arm": (-140, -100), "front_arm": (-110, -60), "sword": 250, "cloak": 5,
                      "pain": i == 0})
            for i in range(2)]
    # 10 dodge: a low roll forward, ending on the feet
    dodge = []
    for i in range(6):
        crouch = math.sin(i / 5 * math.pi)
        dodge.append(humanoid({"hip": (32, 35 + crouch * 9), "lean": 20 + crouch * 60,
                               "back_leg": (-20 - crouch * 60, -30 - crouch * 90), "front_leg": (40 + crouch * 50, -40 - crouch * 80),
                               "back_arm": (40, 90), "front_arm": (60 + crouch * 40, 100), "sword": 230,
                               "cloak": 2 + crouch * 6,
                               "dust": [(22 - i * 2, 55, 2 + i % 3)] if 0 < i < 5 else []}))
    s[10] = dodge
    # 11 ground attack 1 (6 frames, 1-2 strike): a rising slash from low behind to high in front
    g1 = [
        dict(front_arm=(-60, -30), sword=-110, lean=-4),
        dict(front_arm=(40, 80), sword=60, lean=10, slash=(to_screen_angle(-80), to_screen_angle(70))),
        dict(front_arm=(120, 140), sword=150, lean=12, slash=(to_screen_angle(60), to_screen_angle(170))),
        dict(front_arm=(140, 160), sword=165, lean=8),
        dict(front_arm=(100, 120), sword=140, lean=5),
        dict(front_arm=(40, 60), sword=120, lean=3),
    ]
    s[11] = [humanoid({"hip": (32, 35), "back_leg": (-25, -10), "front_leg": (30, 10),
                       "back_arm": (-30, -10), "cloak": 2, **f}) for f in g1]
    # 12 ground attack 2 (7 frames, 2 strikes): a big overhead arc after a wind-up
    g2 = [
        dict(front_arm=(-40, -20), sword=-60, lean=-6),
        dict(front_arm=(-100, -120), sword=-150, lean=-10),
        dict(front_arm=(60, 90), sword=90, lean=16, slash=(to_screen_angle(200), to_screen_angle(30))),
        dict(front_arm=(50, 40), sword=30, lean=18),
        dict(front_arm=(40, 30), sword=20, lean=14),
        dict(front_arm=(30, 40), sword=40, lean=8),
        dict(front_arm=(20, 50), sword=90, lean=4),
    ]
    s[12] = [humanoid({"hip": (32, 35), "back_leg": (-30, -10), "front_leg": (40, 15),
                       "back_arm": (-40, -20), "cloak": 3, **f}) for f in g2]
    # 13 air attack 1 (5 frames, 0-1 strike): a forward thrust, then a back sweep
    a1 = [
        dict(front_arm=(85, 90), sword=90, lean=10, slash=(to_screen_angle(110), to_screen_angle(70))),
        dict(front_arm=(-60, -90), sword=-100, lean=-5, slash=(to_screen_angle(80), to_screen_angle(-100))),
        dict(front_arm=(-80, -100), sword=-120, lean=-3),
        dict(front_arm=(-20, 10), sword=-40, lean=2),
        dict(front_arm=(30, 60), sword=120, lean=4),
    ]
    s[13] = [humanoid({"hip": (32, 33), "back_leg": (-20, -60), "front_leg": (40, -20),
                       "back_arm": (-90, -70), "cloak": 5, **f}) for f in a1]
    # 14 air attack 2 (6 frames, 2 strikes): raised high, then a plunging cut down in front
    a2 = [
        dict(front_arm=(150, 170), sword=170, lean=0),
        dict(front_arm=(170, 190), sword=200, lean=-6),
        dict(front_arm=(40, 20), sword=30, lean=16, slash=(to_screen_angle(160), to_screen_angle(20))),
        dict(front_arm=(30, 10), sword=15, lean=18),
        dict(front_arm=(30, 20), sword=30, lean=12),
        dict(front_arm=(50, 70), sword=90, lean=6),
    ]
    s[14] = [humanoid({"hip": (32, 33), "back_leg": (-10, -70), "front_leg": (30, -50),
                       "back_arm": (-60, -40), "cloak": 6, **f}) for f in a2]
    return s


# Reptile palette: a scaled brute with a bone cleaver.
R_SCALE = (92, 124, 70, 255)
R_SCALE_BACK = (64, 88, 52, 255)
R_BELLY = (196, 176, 120, 255)
R_EYE = (250, 200, 60, 255)
R_BLADE = (200, 190, 170, 255)
R_HAFT = (96, 66, 42, 255)


def reptile(pose, w=128, h=96):
    c = Canvas(w, h)
    hip = pose.get("hip", (60, 62))
    hip = (hip[0], hip[1] - 8)  # a tall brute: the head reaches the head box
    lean = pose.get("lean", 20)
    chest = polar(hip, 180 + lean, 30)
    neck = polar(hip, 180 + lean, 40)
    head = (neck[0] + 8 + pose.get("head_dx", 0), neck[1] - 2 + pose.get("head_dy", 0))

    def leg(th, sh, col):
        knee = polar(hip, th, 17)
        ankle = polar(knee, sh, 15)
        ankle = (ankle[0], min(ankle[1], 82.5))
        foot = (ankle[0] + 4, min(ankle[1] + 2, 84.0))  # sole on row 87, the box bottom
        c.capsule(hip, knee, 6.5, col)
        c.capsule(knee, ankle, 4.5, col)
        c.capsule(ankle, foot, 3.5, col)
        for k in (-1, 0, 1):
            c.put(int(foot[0] + 4), int(foot[1] + k), (230, 220, 200, 255))

    def arm(up, lo, col):
        sh = polar(chest, 90, 4)
        elbow = polar(sh, up, 15)
        hand = polar(elbow, lo, 14)
        c.capsule(sh, elbow, 4.5, col)
        c.capsule(elbow, hand, 4.0, col)
        c.ellipse(hand[0], hand[1], 4.0, 4.0, col)
        return hand

    arm(pose["back_arm"][0], pose["back_arm"][1], R_SCALE_BACK)
    leg(pose["back_leg"][0], pose["back_leg"][1], R_SCALE_BACK)
    # tail: a tapering chain of segments behind the hip
    sway = pose.get("tail", 0)
    p = hip
    for i in range(6):
        q = (p[0] - 7, p[1] + 3 + math.sin(i * 0.9 + sway) * 2.5)
        c.capsule(p, q, 7 - i * 1.0, R_SCALE)
        p = q
    # torso and belly plate
    c.capsule(hip, chest, 11, R_SCALE)
    c.capsule(polar(hip, 180 + lean, 3), polar(hip, 180 + lean, 28), 6, R_BELLY)
    # spines along the back
    for i in range(5):
        b = polar(hip, 180 + lean, 6 + i * 6)
        b = polar(b, 270 + lean, 10)
        c.polygon([(b[0] - 3, b[1] + 2), (b[0] + 2, b[1] + 1), (b[0] - 5, b[1] - 6)], R_SCALE_BACK)
    c.capsule(chest, neck, 7, R_SCALE)
    # head: skull, snout and lower jaw (opened by "jaw")
    jaw = pose.get("jaw", 0)
    c.ellipse(head[0], head[1], 9, 7, R_SCALE)
    c.polygon([(head[0] + 2, head[1] - 5), (head[0] + 19, head[1] - 1), (head[0] + 18, head[1] + 3), (head[0] + 2, head[1] + 4)], R_SCALE)
    c.polygon([(head[0] - 2, head[1] + 3), (head[0] + 16, head[1] + 4 + jaw), (head[0] + 14, head[1] + 7 + jaw), (head[0] - 2, head[1] + 7)], R_BELLY)
    if jaw > 1:
        for k in range(3):
            c.put(int(head[0] + 6 + k * 3), int(head[1] + 4), (240, 240, 230, 255))
    c.rect(int(head[0] + 1), int(head[1] - 3), int(head[0] + 2), int(head[1] - 2), R_EYE)
    leg(pose["front_leg"][0], pose["front_leg"][1], R_SCALE)
    hand = arm(pose["front_arm"][0], pose["front_arm"][1], R_SCALE)
    if "axe" in pose:
        a = pose["axe"]
        end = polar(hand, a, 26)
        c.capsule(polar(hand, a + 180, 6), end, 1.8, R_HAFT)
        # a broad cleaver head near the haft's end
        b0, b1 = polar(hand, a, 14), polar(hand, a, 27)
        c.polygon([b0, b1, polar(b1, a - 90, 11), polar(b0, a - 90, 8)], R_BLADE)
    if "slash" in pose:
        a0, a1 = pose["slash"]
        arc(c, chest[0], chest[1], 30, 44, a0, a1, SLASH)
    for fx in pose.get("dust", []):
        c.ellipse(fx[0], fx[1], fx[2], fx[2] * 0.6, (150, 140, 130, 255))
    c.outline()
    if pose.get("pain"):
        for y in range(h):
            for x in range(w):
                if c.get(x, y) == OUTLINE:
                    c.put(x, y, (250, 240, 240, 255))
    return c


def reptile_frames():
    s = {}
    base = {"back_leg": (-15, 10), "front_leg": (20, -5), "back_arm": (-10, 20), "front_arm": (20, 50), "axe": 150}
    s[23] = [reptile({**base, "hip": (60, 62 + (i in (1, 2))), "tail": i * 0.6, "jaw": 1 if i == 2 else 0}) for i in range(4)]
    run = []
    for i in range(6):
        t = i / 6 * 2 * math.pi
        run.append(reptile({"hip": (60, 62 - abs(math.sin(t)) * 2), "lean": 32,
                            "back_leg": (30 * math.sin(t + math.pi), 30 * math.sin(t + math.pi) - 10),
                            "front_leg": (30 * math.sin(t), 30 * math.sin(t) - 10),
                            "back_arm": (25 * math.sin(t), 40), "front_arm": (-25 * math.sin(t) + 20, 60),
                            "axe": 170, "tail": t}))
    s[24] = run
    s[25] = [reptile({"hip": (60, 56), "lean": 10, "back_leg": (-30, -50), "front_leg": (40, -30),
                      "back_arm": (-80, -40), "front_arm": (100 - i * 30, 150), "axe": 170, "tail": 1 + i}) for i in range(2)]
    s[26] = [reptile({"hip": (60 - i * 2, 66 + 6 * math.sin(i / 3 * math.pi)), "lean": 50 + 20 * math.sin(i / 3 * math.pi),
                      "back_leg": (-40, -80), "front_leg": (50, -60), "back_arm": (40, 90), "front_arm": (60, 100),
                      "axe": 230, "tail": i, "dust": [(40 - i * 4, 86, 3 + i)]}) for i in range(4)]
    s[27] = [reptile({**base, "hip": (56 - i, 62), "lean": -10 - 6 * i, "front_arm": (-60, -30),
                      "back_arm": (-90, -60), "axe": 230, "jaw": 4, "head_dy": -3, "pain": i == 0}) for i in range(2)]
    # 29 ground attack 1 (10 frames; 5-6 strike): a long wind-up, a huge downward-forward chop
    g1 = [(20, 50, 150, 20, 0), (0, 30, 190, 15, 0), (-40, -10, 210, 8, 1), (-80, -60, 230, 2, 2), (-120, -110, 250, 0, 3),
          (40, 60, 80, 30, 4), (80, 100, 110, 34, 4), (70, 80, 120, 30, 2), (50, 70, 130, 26, 1), (30, 55, 145, 22, 0)]
    s[29] = [reptile({"hip": (60, 62), "lean": f[3], "back_leg": (-25, 5), "front_leg": (30, -5),
                      "back_arm": (-20, 20), "front_arm": (f[0], f[1]), "axe": f[2], "jaw": f[4], "tail": i * 0.4,
                      **({"slash": (to_screen_angle(200), to_screen_angle(70))} if i == 5 else
                         {"slash": (to_screen_angle(100), to_screen_angle(30))} if i == 6 else {})})
             for i, f in enumerate(g1)]
    # 30 ground attack 2 (7 frames; 2-3 strike): a quick low horizontal sweep
    g2 = [(0, 20, 120, 18), (-40, -20, 200, 12), (60, 80, 95, 30), (80, 90, 80, 34), (60, 70, 100, 28), (40, 60, 120, 24), (20, 50, 145, 20)]
    s[30] = [reptile({"hip": (60, 63), "lean": f[3], "back_leg": (-30, 5), "front_leg": (35, -5),
                      "back_arm": (-20, 10), "front_arm": (f[0], f[1]), "axe": f[2], "jaw": 2 if i in (2, 3) else 0,
                      **({"slash": (to_screen_angle(140), to_screen_angle(90))} if i == 2 else
                         {"slash": (to_screen_angle(110), to_screen_angle(70))} if i == 3 else {})})
             for i, f in enumerate(g2)]
    # 0: what an attack shows while airborne: a flailing leap
    s[0] = [reptile({"hip": (60, 56), "lean": 15, "back_leg": (-30, -50), "front_leg": (40, -30),
                     "back_arm": (-130, -100), "front_arm": (-150, -170), "axe": 200, "jaw": 4, "tail": 2})]
    return s


# Mushroom palette: a red-capped walker.
M_CAP = (176, 52, 48, 255)
M_SPOT = (236, 222, 200, 255)
M_STEM = (224, 206, 170, 255)


def mushroom(bob, step, squint=False, w=64, h=64):
    c = Canvas(w, h)
    top = 20 + bob
    # feet
    for dx, lift in ((-5, step), (5, -step)):
        c.ellipse(32 + dx + lift * 0.8, 53 - max(0, lift), 4.5, 2.6, shade(M_STEM, 0.8))
    # stem
    c.polygon([(25, top + 12), (39, top + 12), (41, 52), (23, 52)], M_STEM)
    # cap with spots
    c.ellipse(32, top + 6, 17, 11, M_CAP)
    c.rect(15, top + 11, 49, top + 12, shade(M_CAP, 0.55))
    for sx, sy, r in ((26, top + 1, 2.5), (37, top + 2, 3.0), (44, top + 7, 1.8), (20, top + 7, 1.8)):
        c.ellipse(sx, sy, r, r * 0.8, M_SPOT, shaded=False)
    # face on the stem
    eye = (31, top + 21)
    if squint:
        c.rect(eye[0] - 1, eye[1], eye[0] + 1, eye[1], (30, 20, 20, 255))
        c.rect(eye[0] + 4, eye[1], eye[0] + 6, eye[1], (30, 20, 20, 255))
    else:
        c.rect(eye[0], eye[1] - 1, eye[0], eye[1] + 1, (30, 20, 20, 255))
        c.rect(eye[0] + 5, eye[1] - 1, eye[0] + 5, eye[1] + 1, (30, 20, 20, 255))
    c.outline()
    return c


def mushroom_frames():
    return {37: [mushroom(b, 0, squint=(i == 3)) for i, b in enumerate((0, 1, 1, 0))],
            38: [mushroom(int(abs(math.sin(i / 6 * 2 * math.pi)) * 2), round(3 * math.sin(i / 6 * 2 * math.pi))) for i in range(6)]}


# ---------------------------------------------------------------- boxes, ash, effects


def box(w, h, col):
    c = Canvas(w, h)
    c.rect(0, 0, w - 1, h - 1, col)
    return c


def ash_heap(phase, w, h, scale=1.0):
    """A smouldering heap of ash, its bottom row on the last row of the frame."""
    c = Canvas(w, h)
    rng = random.Random(22)
    cx = w / 2
    c.ellipse(cx, h - 4, 20 * scale, 6, (96, 88, 86, 255))
    c.ellipse(cx - 6 * scale, h - 7, 10 * scale, 5, (120, 112, 108, 255))
    c.ellipse(cx + 7 * scale, h - 6, 8 * scale, 4, (84, 78, 78, 255))
    c.rect(int(cx - 20 * scale), h - 1, int(cx + 20 * scale), h - 1, (70, 64, 64, 255))
    for i in range(12):
        ex = cx + rng.uniform(-16, 16) * scale
        ey = h - 3 - rng.uniform(0, 7)
        if (i + phase) % 3 != 0:
            c.put(int(ex), int(ey), (255, 150 + 40 * ((i + phase) % 2), 40, 255))
    c.outline()
    # embers drifting up out of the heap
    for i in range(5):
        ex = cx + math.sin(i * 2.1 + phase) * 10 * scale
        ey = h - 12 - ((i * 7 + phase * 5) % (h - 14))
        c.blend(int(ex), int(ey), (255, 170, 60, 255), 0.9)
    return c


def reptile_corpse():
    c = Canvas(128, 48)
    c.ellipse(64, 40, 36, 7, (90, 84, 82, 255))
    # a bleached skull and ribs in the ash
    c.ellipse(92, 36, 8, 5, (214, 204, 184, 255))
    c.polygon([(96, 34), (108, 37), (97, 40)], (214, 204, 184, 255))
    c.rect(90, 34, 91, 35, (40, 30, 30, 255))
    for i in range(4):
        c.capsule((62 + i * 6, 38), (60 + i * 6, 30), 1.2, (200, 190, 170, 255))
    c.capsule((40, 42), (22, 44), 3, R_SCALE_BACK)
    c.outline()
    return c


def spark(i):
    c = Canvas(16, 16)
    r = 6 - i * 1.5
    for a in range(0, 360, 45):
        c.line((8, 8), polar((8, 8), a + i * 20, r + (2 if a % 90 == 0 else 0)), (255, 200, 90, 255))
    c.ellipse(8, 8, 2, 2, (255, 250, 220, 255), shaded=False)
    return c


# ---------------------------------------------------------------- scenery


def noise1(seed, n, octaves):
    """Smooth 1-D noise: a sum of sines with seeded phases (tiles over n)."""
    rng = random.Random(seed)
    waves = [(k, rng.uniform(0, 2 * math.pi), 1.0 / k) for k in octaves]
    return [sum(a * math.sin(2 * math.pi * k * x / n + ph) for k, ph, a in waves) for x in range(n)]


def backdrop(w=640, h=360):
    """The sky behind everything: a smoky dusk gradient with a pale sun and drifting ash."""
    c = Canvas(w, h)
    top, mid, low = (30, 26, 44), (92, 58, 62), (176, 110, 72)
    for y in range(h):
        t = y / (h - 1)
        if t < 0.6:
            k = t / 0.6
            col = tuple(int(top[i] + (mid[i] - top[i]) * k) for i in range(3))
        else:
            k = (t - 0.6) / 0.4
            col = tuple(int(mid[i] + (low[i] - mid[i]) * k) for i in range(3))
        # pixel-art banding: quantise the gradient into steps
        band = (y // 6) % 2
        col = tuple(min(255, v + band * 3) for v in col)
        for x in range(w):
            c.px[y * w + x] = (col[0], col[1], col[2], 255)
    sx, sy, sr = 470, 120, 34
    for y in range(sy - sr - 20, sy + sr + 20):
        for x in range(sx - sr - 20, sx + sr + 20):
            d = math.hypot(x - sx, y - sy)
            if d <= sr:
                c.put(x, y, (246, 214, 170, 255) if d < sr - 3 else (226, 180, 140, 255))
            elif d <= sr + 18:
                c.blend(x, y, (240, 170, 120, 255), 0.25 * (1 - (d - sr) / 18))
    rng = random.Random(1)
    for _ in range(260):
        x, y = rng.randrange(w), rng.randrange(h)
        c.blend(x, y, (200, 190, 190, 255), rng.uniform(0.3, 0.8))
    for y0, thick in ((70, 5), (150, 7), (210, 4)):
        n = noise1(y0, w, (1, 3, 7))
        for x in range(w):
            for k in range(thick):
                c.blend(x, int(y0 + n[x] * 4 + k), (60, 44, 56, 255), 0.25)
    return c


def ridge(seed, w, h, base, amp, col, octaves, detail=None):
    """A silhouette band: everything below a noisy horizon line, shaded toward its crest."""
    c = Canvas(w, h)
    n = noise1(seed, w, octaves)
    for x in range(w):
        top = int(base - n[x] * amp)
        for y in range(max(0, top), h):
            depth = y - top
            k = 1.18 if depth < 2 else 1.0 if depth < 14 else 0.86
            c.px[y * w + x] = shade(col, k)
    if detail:
        detail(c, n)
    return c


def far_mountains():
    return ridge(11, 640, 360, 210, 26, (70, 56, 76, 255), (1, 2, 5, 11))


def middle_ruins():
    def ruins(c, n):
        rng = random.Random(3)
        col = (52, 42, 56, 255)
        for tx in (70, 260, 420, 580):
            top = int(262 - n[tx] * 18)
            tw, th = rng.randint(22, 34), rng.randint(60, 110)
            c.polygon([(tx, top), (tx + tw, top), (tx + tw, top - th + rng.randint(0, 20)), (tx + tw // 2, top - th - 8), (tx, top - th + 10)], col)
            for wy in range(top - th + 20, top - 10, 18):
                c.rect(tx + tw // 2 - 2, wy, tx + tw // 2 + 1, wy + 6, (226, 140, 70, 255))
        for tx in (160, 350, 500):
            top = int(262 - n[tx] * 18)
            c.capsule((tx, top), (tx + 4, top - 60), 3, col)
            for k in range(5):
                b = (tx + 2, top - 25 - k * 7)
                c.capsule(b, polar(b, 180 + (60 if k % 2 else -60), 16 - k * 2), 1.2, col)
        c.outline((34, 26, 38, 255))
    return ridge(7, 640, 360, 262, 18, (56, 46, 60, 255), (1, 3, 8), ruins)


def front_rocks():
    def rocks(c, n):
        rng = random.Random(5)
        for x in range(0, 640, 3):
            top = int(318 - n[x] * 14)
            hgt = rng.randint(3, 9)
            c.line((x, top), (x + rng.randint(-2, 2), top - hgt), (44, 36, 40, 255))
    return ridge(9, 640, 360, 318, 14, (34, 28, 34, 255), (2, 4, 9), rocks)


def tileset():
    """Eight 32x32 tiles in a row; tile 0 is empty (a cell that is not solid)."""
    c = Canvas(256, 32)
    rng = random.Random(4)
    stone, dark, ash = (96, 86, 92, 255), (62, 54, 62, 255), (176, 168, 160, 255)

    def tex(t, col, crust=False, bricks=False):
        x0 = t * 32
        for y in range(32):
            for x in range(32):
                v = rng.random()
                k = 1.0 + (0.08 if v > 0.9 else -0.08 if v < 0.1 else 0)
                c.put(x0 + x, y, shade(col, k))
        if bricks:
            for y in range(0, 32, 8):
                c.rect(x0, y, x0 + 31, y, shade(col, 0.6))
                off = 0 if (y // 8) % 2 == 0 else 8
                for x in range(off, 32, 16):
                    c.rect(x0 + x, y, x0 + x, y + 7, shade(col, 0.6))
        # bevel: light top/left, dark bottom/right
        c.rect(x0, 0, x0 + 31, 0, shade(col, 1.25))
        c.rect(x0, 0, x0, 31, shade(col, 1.15))
        c.rect(x0, 31, x0 + 31, 31, shade(col, 0.55))
        c.rect(x0 + 31, 0, x0 + 31, 31, shade(col, 0.65))
        if crust:
            for x in range(32):
                d = 3 + int(2 * math.sin(x * 0.7 + t))
                c.rect(x0 + x, 0, x0 + x, d, shade(ash, 1.0 if x % 5 else 1.2))
                c.put(x0 + x, d + 1, shade(ash, 0.6))

    tex(1, stone, crust=True)
    tex(2, stone)
    tex(3, stone, bricks=True)
    tex(4, dark)
    tex(5, dark, bricks=True)
    tex(6, (110, 84, 64, 255), crust=True)
    tex(7, (110, 84, 64, 255))
    return c


# ---------------------------------------------------------------- the sprite table


def fighter_entry(name, frames, origin, body, speed):
    """A fighter's art: a fixed box the size of its body box, whatever the pose."""
    bl = origin[0] - body[2]
    bt = origin[1] - body[3]
    return {"name": name, "frames": frames, "origin": list(origin),
            "bbox_mode": "manual", "bbox": [bl, bt, bl + body[0] - 1, bt + body[1] - 1],
            "mask": "rectangle", "precise": False, "playback_speed": speed}


# Body boxes (w, h, origin x, origin y) of the player and the reptile.
PLAYER_BODY = (24, 48, 12, 24)
REPTILE_BODY = (48, 80, 24, 40)


def build(out):
    art = os.path.join(out, "art")
    os.makedirs(art, exist_ok=True)
    images = {}
    images.update(player_frames())
    images.update(reptile_frames())
    images.update(mushroom_frames())
    images[16] = [box(24, 48, (220, 60, 60, 255))]
    images[17] = [box(16, 16, (240, 200, 60, 255))]
    images[33] = [box(48, 80, (220, 60, 60, 255))]
    images[34] = [box(24, 24, (240, 200, 60, 255))]
    images[22] = [ash_heap(i, 64, 48) for i in range(4)]
    images[28] = [reptile_corpse()]
    images[15] = [spark(i) for i in range(3)]
    images[1] = [backdrop()]
    images[2] = [far_mountains()]
    images[3] = [middle_ruins()]
    images[4] = [front_rocks()]

    names = {
        0: "spr_reptile_attack_air", 1: "spr_bg_sky", 2: "spr_bg_mountains", 3: "spr_bg_ruins",
        4: "spr_bg_rocks", 5: "spr_player_rest", 6: "spr_player_run", 7: "spr_player_air",
        8: "spr_player_wall", 9: "spr_player_pain", 10: "spr_player_dodge",
        11: "spr_player_attack_ground_1", 12: "spr_player_attack_ground_2",
        13: "spr_player_attack_air_1", 14: "spr_player_attack_air_2", 15: "spr_spark",
        16: "spr_hitbox_body", 17: "spr_hitbox_head", 22: "spr_ash_heap",
        23: "spr_reptile_rest", 24: "spr_reptile_run", 25: "spr_reptile_air", 26: "spr_reptile_dodge",
        27: "spr_reptile_pain", 28: "spr_reptile_corpse", 29: "spr_reptile_attack_ground_1",
        30: "spr_reptile_attack_ground_2", 33: "spr_hitbox_body_large", 34: "spr_hitbox_head_large",
        37: "spr_mushroom", 38: "spr_mushroom_run",
    }
    # Speeds of the sprites the game does not set itself (frames per game frame).
    data_speed = {0: 0.2, 7: 0.15, 8: 0.1, 9: 0.15, 15: 0.25, 22: 0.1, 25: 0.15, 27: 0.15}

    sprites = []
    for n in range(39):
        frames = []
        for i, cv in enumerate(images.get(n, [])):
            file = "art/%s_%d.png" % (names[n], i)
            write_png(os.path.join(out, file), cv.w, cv.h, cv.bytes())
            frames.append(file)
        speed = data_speed.get(n, 1)
        if n in (5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 37, 38):
            e = fighter_entry(names[n], frames, (32, 32), PLAYER_BODY, speed)
        elif n in (0, 23, 24, 25, 26, 27, 29, 30):
            e = fighter_entry(names[n], frames, (64, 48), REPTILE_BODY, speed)
        elif n in (16, 17, 33, 34):
            w, h = images[n][0].w, images[n][0].h
            # hit boxes and masks: the whole rectangle, origin at its centre
            e = {"name": names[n], "frames": frames, "origin": [w // 2, h // 2],
                 "bbox_mode": "full", "mask": "rectangle", "precise": False}
        elif n == 22:
            e = {"name": names[n], "frames": frames, "origin": [32, 47], "precise": False, "playback_speed": speed}
        elif n == 28:
            e = {"name": names[n], "frames": frames, "origin": [64, 47], "precise": False}
        elif n == 15:
            e = {"name": names[n], "frames": frames, "origin": [8, 8], "precise": False, "playback_speed": speed}
        elif n in (1, 2, 3, 4):
            e = {"name": names[n], "frames": frames, "origin": [0, 0], "bbox_mode": "full",
                 "precise": False, "playback_speed": 0}
        else:
            # a number the game never names: an empty placeholder keeps the numbering
            e = {"name": "spr_unused_%d" % n, "width": 1, "height": 1, "precise": False}
        sprites.append(e)

    ts = tileset()
    write_png(os.path.join(art, "tiles.png"), ts.w, ts.h, ts.bytes())
    backgrounds = [{"name": "bg_tiles_ashen", "image": "art/tiles.png", "transparent": True,
                    "tile_set": {"tile_width": 32, "tile_height": 32, "border_x": 0, "border_y": 0,
                                 "columns": 8, "frames_per_tile": 1, "tile_count": 8, "frame_time": 0}}]
    with open(os.path.join(out, "sprites.json"), "w") as f:
        json.dump({"sprites": sprites, "backgrounds": backgrounds}, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------- merging parts


def merge(parts, out_path):
    out_dir = os.path.dirname(os.path.abspath(out_path))
    game = {}
    for part in parts:
        with open(part) as f:
            try:
                doc = json.load(f)
            except json.JSONDecodeError as e:
                raise SystemExit("gen_art: %s: not JSON: %s" % (part, e))
        if not isinstance(doc, dict):
            raise SystemExit("gen_art: %s: expected a JSON object" % part)
        base = os.path.dirname(os.path.abspath(part))

        def rebase(name):
            return name if os.path.isabs(name) else os.path.relpath(os.path.join(base, name), out_dir)

        for key, value in doc.items():
            if key in game:
                raise SystemExit("gen_art: %s: key \"%s\" is already given by another part" % (part, key))
            if key == "sprites" and isinstance(value, list):
                for s in value:
                    if isinstance(s, dict) and isinstance(s.get("frames"), list):
                        s["frames"] = [rebase(fr) for fr in s["frames"]]
            if key == "backgrounds" and isinstance(value, list):
                for b in value:
                    if isinstance(b, dict) and isinstance(b.get("image"), str):
                        b["image"] = rebase(b["image"])
            game[key] = value
    with open(out_path, "w") as f:
        json.dump(game, f, indent=1)
        f.write("\n")


def main(argv):
    if argv and argv[0] == "merge":
        rest = argv[1:]
        if "-o" not in rest or rest.index("-o") + 1 >= len(rest):
            raise SystemExit("usage: gen_art.py merge PART.json [PART.json ...] -o GAME.json")
        i = rest.index("-o")
        out = rest[i + 1]
        parts = rest[:i] + rest[i + 2:]
        if not parts:
            raise SystemExit("gen_art: merge: no parts given")
        merge(parts, out)
        return
    out = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data", "ashen")
    if argv[:1] == ["--out"] and len(argv) == 2:
        out = argv[1]
    elif argv:
        raise SystemExit("usage: gen_art.py [--out DIR] | gen_art.py merge PART.json ... -o GAME.json")
    build(out)


if __name__ == "__main__":
    main(sys.argv[1:])
