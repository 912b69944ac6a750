#!/usr/bin/env python3
"""Writes the graphics page's icons of the driver module into the folder
given, 32 x 32 in 32 bits with their AND mask: a page with a picture as
printed ("PAGE"), in negative ("NP"), with all colours black ("ACB") and
both ("NPACB"), and a rectangle filled with a coarse ("RECT_COR") or a fine
("RECT_FINE") pattern.
"""
import os
import struct
import sys

SIZE = 32
CLEAR = None
EDGE = 0xFF202020
PAPER = 0xFFFFFFFF
SKY = 0xFF3A7FBF
SUN = 0xFFE0B020
HILL = 0xFF2A9D3A
TEXT = 0xFFC03030


def page():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    for y in range(1, 31):
        for x in range(5, 27):
            pixels[y][x] = EDGE if y in (1, 30) or x in (5, 26) else PAPER
    for y in range(4, 18):
        for x in range(8, 24):
            pixels[y][x] = SKY
    for y in range(5, 11):
        for x in range(17, 23):
            if (x - 19.5) ** 2 + (y - 7.5) ** 2 <= 7:
                pixels[y][x] = SUN
    for x in range(8, 24):
        top = 13 + int(abs(x - 13) / 2)
        for y in range(min(top, 17), 18):
            pixels[y][x] = HILL
    for y in (21, 24, 27):
        for x in range(8, 24 if y != 27 else 18):
            pixels[y][x] = TEXT
    return pixels


def black(colour):
    # Everything that is not paper prints black.
    return colour if colour in (CLEAR, PAPER) else EDGE


def negative(colour):
    return colour if colour is CLEAR else 0xFF000000 | (~colour & 0xFFFFFF)


def transformed(pixels, *steps):
    out = []
    for row in pixels:
        line = []
        for colour in row:
            for step in steps:
                colour = step(colour)
            line.append(colour)
        out.append(line)
    return out


def pattern(step):
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    for y in range(4, 28):
        for x in range(2, 30):
            edge = y in (4, 27) or x in (2, 29)
            dot = (x + y) % step == 0
            pixels[y][x] = EDGE if edge or dot else PAPER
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


def icons():
    yield "page", page()
    yield "np", transformed(page(), negative)
    yield "acb", transformed(page(), black)
    yield "npacb", transformed(page(), black, negative)
    yield "rect-cor", pattern(6)
    yield "rect-fine", pattern(3)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, pixels in icons():
        data = icon(pixels)
        path = os.path.join(folder, "graphics-%s.ico" % name)
        # Unchanged files keep their times: the resources need no new reading.
        if os.path.exists(path) and open(path, "rb").read() == data:
            continue
        with open(path, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
