#!/usr/bin/env python3
"""Draws the page's home-screen icon, a wrapped gift on the night-blue of the loading
screen, as PNG files of the sizes asked for (the standard library only).

    icon.py OUT_DIR SIZE...      writes OUT_DIR/icon-SIZE.png for each size

The gift stays inside the middle four fifths, so a launcher that crops the icon to a
circle or a rounded square (a "maskable" icon) keeps all of it.
"""
import os
import struct
import sys
import zlib

NIGHT = (0x1C, 0x2A, 0x3A)
SNOW = (0xE8, 0xEE, 0xF5)
RED = (0xD9, 0x48, 0x48)
RED_DARK = (0xB0, 0x34, 0x3A)
CREAM = (0xF7, 0xF0, 0xE1)
GOLD = (0xF2, 0xC1, 0x4E)


def box(x, y, x0, y0, x1, y1, r=0.0):
    """Inside a rectangle with rounded corners of radius r (unit square coordinates)."""
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 1e-12


def ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


FLAKES = [(0.16, 0.18, 0.018), (0.84, 0.14, 0.014), (0.1, 0.62, 0.012), (0.9, 0.56, 0.016), (0.78, 0.86, 0.012),
          (0.24, 0.88, 0.014), (0.5, 0.08, 0.012)]


def colour(x, y):
    """The colour at (x, y) in the unit square, y down."""
    # The bow: two loops and a knot above the lid.
    if ellipse(x, y, 0.5, 0.3, 0.035, 0.035):
        return GOLD
    for side in (-1, 1):
        cx = 0.5 + side * 0.085
        if ellipse(x, y, cx, 0.265, 0.085, 0.05) and not ellipse(x, y, cx, 0.268, 0.04, 0.02):
            return GOLD
    # The lid, wider than the box, and the box below it.
    if box(x, y, 0.2, 0.31, 0.8, 0.43, 0.025):
        return CREAM if abs(x - 0.5) < 0.05 else RED
    if box(x, y, 0.24, 0.43, 0.76, 0.8, 0.02):
        if abs(x - 0.5) < 0.05:
            return CREAM
        return RED_DARK if y < 0.46 else RED
    for fx, fy, fr in FLAKES:
        if (x - fx) ** 2 + (y - fy) ** 2 <= fr * fr:
            return SNOW
    # Snow on the ground under the gift.
    if ellipse(x, y, 0.5, 0.86, 0.42, 0.07):
        return SNOW
    return NIGHT


def draw(size):
    """RGB rows of the icon, four samples per pixel."""
    offsets = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0]
            for ox, oy in offsets:
                c = colour((px + ox) / size, (py + oy) / size)
                acc[0] += c[0]
                acc[1] += c[1]
                acc[2] += c[2]
            row += bytes(v // 4 for v in acc)
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: icon.py OUT_DIR SIZE...")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in map(int, sys.argv[2:]):
        with open(os.path.join(out, "icon-%d.png" % size), "wb") as f:
            f.write(png(draw(size), size))


if __name__ == "__main__":
    main()
