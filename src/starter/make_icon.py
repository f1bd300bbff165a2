#!/usr/bin/env python3
"""Writes the starters' icon: the launcher's drawn face (the window icon it uses without a logo)
as a Windows .ico with 64, 32 and 16 pixel images (32-bit BGRA with alpha).

Usage: make_icon.py OUTPUT.ico
"""
import math
import struct
import sys

SIZE = 64
CLEAR = (0, 0, 0, 0)
FEATURE = (60, 40, 20, 255)
RIM = (240, 120, 20, 255)
FACE = (255, 200, 40, 255)


def face_pixel(x, y):
    fx = x - 32 + 0.5
    fy = y - 32 + 0.5
    r = math.sqrt(fx * fx + fy * fy)
    if r >= 31:
        return CLEAR
    eye = (abs(fx) - 9) ** 2 + (fy + 7) ** 2 < 14
    smile = fy > 4 and 13 < math.sqrt(fx * fx + (fy - 2) ** 2) < 17
    if eye or smile:
        return FEATURE
    if r >= 28:
        return RIM
    return FACE


def face():
    """Rows top to bottom of (r, g, b, a)."""
    return [[face_pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]


def shrink(rows, factor):
    """Box filter on premultiplied colour, so the see-through edge does not darken."""
    size = len(rows) // factor
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            block = [rows[y * factor + j][x * factor + i]
                     for j in range(factor) for i in range(factor)]
            alpha = sum(p[3] for p in block)
            if alpha == 0:
                row.append(CLEAR)
                continue
            colour = [round(sum(p[c] * p[3] for p in block) / alpha) for c in range(3)]
            row.append((*colour, round(alpha / len(block))))
        out.append(row)
    return out


def dib(rows):
    """An icon image: BITMAPINFOHEADER (height doubled for the mask), BGRA rows bottom-up, then
    the 1-bit AND mask (all zero: the alpha channel decides)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + bytes(pixels) + mask


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for rows in images:
        blob = dib(rows)
        size = len(rows)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob),
                               offset + len(data))
        data += blob
    return directory + entries + data


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    full = face()
    with open(sys.argv[1], "wb") as out:
        out.write(ico([full, shrink(full, 2), shrink(full, 4)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
