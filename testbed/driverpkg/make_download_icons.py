#!/usr/bin/env python3
"""Writes the font download destination dialog's icons of the language
resource module into the folder given, 32 x 32 in 32 bits with their AND
mask: a hard disk (1003), a flash memory card (1004) and a memory module
(1005).
"""
import os
import struct
import sys

SIZE = 32
CLEAR = None
EDGE = 0xFF202020
METAL = 0xFFB8BCC4
PLATTER = 0xFF5A6F8C
CARD = 0xFF1F4E9A
LABEL = 0xFFF0F0F0
GOLD = 0xFFD4A017
BOARD = 0xFF2A7D3A
CHIP = 0xFF303030


def blank():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def box(pixels, left, top, right, bottom, fill, edge=EDGE):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            border = y in (top, bottom) or x in (left, right)
            pixels[y][x] = edge if border and edge is not None else fill


def disk():
    pixels = blank()
    box(pixels, 3, 8, 28, 25, METAL)
    for y in range(10, 24):
        for x in range(5, 23):
            if (x - 13) ** 2 + (y - 16) ** 2 <= 36:
                pixels[y][x] = PLATTER
    pixels[16][13] = EDGE
    for x in range(24, 27):
        pixels[22][x] = 0xFF2A9D3A
    return pixels


def flash():
    pixels = blank()
    box(pixels, 8, 3, 23, 28, CARD)
    box(pixels, 10, 6, 21, 14, LABEL, None)
    for x in range(10, 22, 3):
        box(pixels, x, 24, x + 1, 27, GOLD, None)
    return pixels


def memory():
    pixels = blank()
    box(pixels, 1, 10, 30, 21, BOARD)
    for x in (4, 11, 18, 25):
        box(pixels, x, 12, x + 4, 17, CHIP, None)
    for x in range(3, 29, 2):
        pixels[20][x] = GOLD
    return pixels


def icon(pixels):
    rows = b"".join(struct.pack("<%dI" % SIZE, *[p or 0 for p in row]) for row in reversed(pixels))
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = header + rows + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for number, pixels in ((1003, disk()), (1004, flash()), (1005, memory())):
        data = icon(pixels)
        path = os.path.join(folder, "download-%d.ico" % number)
        # Unchanged files keep their times: the resources need no new reading.
        if os.path.exists(path) and open(path, "rb").read() == data:
            continue
        with open(path, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
