#!/usr/bin/env python3
"""Draws the Morvanith mark and writes every icon file the build and the
installers use into icons/.

The mark: a pale leaf over a deep-green rounded square whose lower part is a
band of water with a wavy crest, in the page's own colours. Each size is
rendered from the shapes themselves (4 x 4 samples per pixel), not scaled down
from a large image, so the small sizes stay sharp.

Standard library only: PNG through zlib, ICO and ICNS by hand. The output is
byte-for-byte reproducible, so a changed file in review always means a
changed drawing.

    python3 scripts/make_icons.py
"""

import math
import os
import struct
import sys
import zlib

ACCENT_TOP = (0x2B, 0x76, 0x60)   # a lighter shade of the accent at the top
ACCENT = (0x1E, 0x5B, 0x49)       # --mv-accent
LEAF = (0xE6, 0xF0, 0xEC)         # --mv-accent-tint
WATER = (0x2B, 0x64, 0x86)        # --mv-water
CREST = (0xE7, 0xEF, 0xF4)        # --mv-water-tint

SAMPLES = 4

# Geometry in unit coordinates (0..1 across the icon, y downwards).
MARGIN = 0.055
CORNER = 0.22
LEAF_BASE = (0.30, 0.69)
LEAF_TIP = (0.76, 0.22)
LEAF_HALF_WIDTH = 0.165
STEM_START = (0.235, 0.755)
RIB_WIDTH = 0.028
WATER_LEVEL = 0.745
WAVE_HEIGHT = 0.032
WAVE_CYCLES = 1.5
CREST_WIDTH = 0.022


def _leaf_discs():
    """The leaf is the lens where two equal discs overlap."""
    bx, by = LEAF_BASE
    tx, ty = LEAF_TIP
    half_chord = math.hypot(tx - bx, ty - by) / 2
    # R - d = half width and R^2 = half_chord^2 + d^2.
    d = (half_chord ** 2 - LEAF_HALF_WIDTH ** 2) / (2 * LEAF_HALF_WIDTH)
    r = d + LEAF_HALF_WIDTH
    mx, my = (bx + tx) / 2, (by + ty) / 2
    nx, ny = -(ty - by), tx - bx
    n = math.hypot(nx, ny)
    nx, ny = nx / n, ny / n
    return ((mx + nx * d, my + ny * d), (mx - nx * d, my - ny * d), r)


DISC_A, DISC_B, DISC_R = _leaf_discs()
RIB_END = (LEAF_BASE[0] + 0.78 * (LEAF_TIP[0] - LEAF_BASE[0]),
           LEAF_BASE[1] + 0.78 * (LEAF_TIP[1] - LEAF_BASE[1]))


def _in_rounded_square(x, y):
    lo, hi = MARGIN, 1 - MARGIN
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + CORNER), hi - CORNER)
    cy = min(max(y, lo + CORNER), hi - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def _segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    vx, vy = bx - ax, by - ay
    t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * vx), y - (ay + t * vy))


def _wave_y(x):
    return WATER_LEVEL + WAVE_HEIGHT * math.sin(2 * math.pi * WAVE_CYCLES * x + 0.6)


def _sample(x, y):
    """The colour at one point, or None outside the mark."""
    if not _in_rounded_square(x, y):
        return None
    t = (y - MARGIN) / (1 - 2 * MARGIN)
    colour = tuple(round(a + (b - a) * t) for a, b in zip(ACCENT_TOP, ACCENT))
    crest = _wave_y(x)
    if y >= crest:
        colour = WATER
    if abs(y - crest) <= CREST_WIDTH / 2:
        colour = CREST
    in_leaf = (math.hypot(x - DISC_A[0], y - DISC_A[1]) <= DISC_R and
               math.hypot(x - DISC_B[0], y - DISC_B[1]) <= DISC_R)
    if in_leaf:
        colour = LEAF
    if _segment_distance(x, y, STEM_START, RIB_END) <= RIB_WIDTH / 2:
        # The rib is cut into the leaf; the stem outside it is drawn in leaf colour.
        colour = ACCENT if in_leaf else LEAF
    return colour


def render(size):
    """RGBA rows, top first, straight (not premultiplied) alpha."""
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = _sample((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        covered += 1
            if covered:
                row += bytes((round(r / covered), round(g / covered), round(b / covered),
                              round(255 * covered / n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filtered(row, prev, kind):
    out = bytearray()
    for i, v in enumerate(row):
        a = row[i - 4] if i >= 4 else 0
        b = prev[i]
        c = prev[i - 4] if i >= 4 else 0
        pred = (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]
        out.append((v - pred) & 0xFF)
    return out


def png(rows):
    size = len(rows)
    raw = bytearray()
    prev = bytes(len(rows[0]))
    for row in rows:
        # The usual heuristic: the filter whose output has the smallest sum of
        # signed magnitudes compresses best.
        best = min(range(5), key=lambda k: sum(v if v < 128 else 256 - v for v in _filtered(row, prev, k)))
        raw.append(best)
        raw += _filtered(row, prev, best)
        prev = row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def dib(rows):
    """An ICO entry in the classic form: 32-bit BGRA bottom-up, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            pixels += bytes((b, g, r, a))
    mask = bytearray()
    stride = ((size + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(stride)
        for x in range(size):
            if row[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """images: (size, bytes) pairs; 256 px as PNG, the rest as DIBs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def icns(entries):
    """entries: (type code, PNG bytes) pairs."""
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icons")
    os.makedirs(root, exist_ok=True)
    rendered = {size: render(size) for size in (16, 24, 32, 48, 64, 128, 256)}
    pngs = {size: png(rows) for size, rows in rendered.items()}

    files = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.ico": ico([(s, pngs[s] if s == 256 else dib(rendered[s])) for s in (16, 24, 32, 48, 64, 256)]),
        "icon.icns": icns([(b"icp4", pngs[16]), (b"icp5", pngs[32]), (b"icp6", pngs[64]),
                           (b"ic07", pngs[128]), (b"ic08", pngs[256])]),
    }
    for name, data in files.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
        print(f"icons/{name}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
