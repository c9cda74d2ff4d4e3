#!/usr/bin/env python3
"""Draws exclamation.png: the 75 x 94 warning picture of the notice and
warning windows, a red panel with a white exclamation mark.

Pure Python (zlib + struct) so that it runs on a bare machine; the picture is
checked in, and this script only documents how it was made.  Edges are
smoothed by 4 x 4 supersampling."""
import struct
import sys
import zlib

WIDTH, HEIGHT = 75, 94
SAMPLES = 4
RADIUS = 10.0
BORDER = 2.0


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and left <= x <= right and top <= y <= bottom


def inside_mark(x, y):
    # The bar narrows from 13 pixels at the top to 7 at its foot.
    top, foot = 14.0, 62.0
    if top <= y <= foot:
        half = 6.5 - 3.0 * (y - top) / (foot - top)
        if abs(x - 37.5) <= half:
            return True
    return (x - 37.5) ** 2 + (y - 75.0) ** 2 <= 6.5 ** 2


def colour_at(x, y):
    """RGBA of one sample point."""
    if not inside_rounded_rect(x, y, 0.5, 0.5, WIDTH - 0.5, HEIGHT - 0.5, RADIUS):
        return (0, 0, 0, 0)
    if not inside_rounded_rect(x, y, 0.5 + BORDER, 0.5 + BORDER, WIDTH - 0.5 - BORDER,
                               HEIGHT - 0.5 - BORDER, RADIUS - BORDER):
        return (128, 0, 0, 255)
    if inside_mark(x, y):
        return (255, 255, 255, 255)
    # A light top fading to a deeper red gives the panel some depth.
    t = y / HEIGHT
    return (int(232 - 40 * t), int(40 - 30 * t), int(40 - 30 * t), 255)


def pixel(px, py):
    acc = [0, 0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            r, g, b, a = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            acc[0] += r * a
            acc[1] += g * a
            acc[2] += b * a
            acc[3] += a
    if acc[3] == 0:
        return bytes((0, 0, 0, 0))
    n = SAMPLES * SAMPLES
    return bytes((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], acc[3] // n))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(WIDTH)) for y in range(HEIGHT))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "exclamation.png")
