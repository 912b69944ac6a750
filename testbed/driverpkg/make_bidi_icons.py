#!/usr/bin/env python3
"""Writes the bidirectional update dialog's animation icons of the language
resource module into the folder given, 32 x 32 in 32 bits with their AND
mask: a printer with the waves of its answer widening frame by frame
(1010-1016 the maker's, blue; 1050-1056 another maker's, grey) and a printer
with a cross that blinks where it did not answer (1020-1022 and 1070-1072).
"""
import os
import struct
import sys

SIZE = 32
CLEAR = None
BODY = {"maker": 0xFF1F4E9A, "other": 0xFF6B6B6B}
PAPER = 0xFFFFFFFF
EDGE = 0xFF202020
WAVE = {"maker": 0xFF2A9D3A, "other": 0xFF3A7FBF}
CROSS = 0xFFD02020
ANSWER_FRAMES = 7
SILENT_FRAMES = 3


def printer(kind):
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    for y in range(18, 30):
        for x in range(2, 22):
            edge = y in (18, 29) or x in (2, 21)
            pixels[y][x] = EDGE if edge else BODY[kind]
    for y in range(13, 19):
        for x in range(6, 18):
            pixels[y][x] = EDGE if x in (6, 17) or y == 13 else PAPER
    for x in range(5, 19):
        pixels[24][x] = PAPER
    return pixels


def waves(pixels, kind, count):
    # Quarter rings around the printer's top right corner, one more a frame.
    for ring in range(count):
        radius = 4 + ring * 3
        for y in range(0, 18):
            for x in range(14, SIZE):
                distance = ((x - 14) ** 2 + (y - 17) ** 2) ** 0.5
                if radius <= distance < radius + 1.5:
                    pixels[y][x] = WAVE[kind]


def cross(pixels, shown):
    if not shown:
        return
    for i in range(10):
        for width in (0, 1):
            pixels[2 + i][20 + i + width] = CROSS
            pixels[2 + i][29 - i - width] = CROSS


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


def frames():
    for kind, answered, silent in (("maker", 1010, 1020), ("other", 1050, 1070)):
        for n in range(ANSWER_FRAMES):
            pixels = printer(kind)
            waves(pixels, kind, n)
            yield answered + n, pixels
        for n in range(SILENT_FRAMES):
            pixels = printer(kind)
            cross(pixels, n != SILENT_FRAMES - 1)
            yield silent + n, pixels


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for number, pixels in frames():
        data = icon(pixels)
        path = os.path.join(folder, "bidi-%d.ico" % number)
        # Unchanged files keep their times: the resources need no new reading.
        if os.path.exists(path) and open(path, "rb").read() == data:
            continue
        with open(path, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
