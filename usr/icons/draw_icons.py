#!/usr/bin/env python3
"""Draws the user agent's icons and writes them as Windows icon files.

Each file holds one image of 32-bit BGRA pixels with its AND mask, as the
resource text names them (quorvane.ico 32x32, the page icons 16x16). Run it
from anywhere; it writes beside itself:

    python3 usr/icons/draw_icons.py
"""
import os
import struct

TRANSPARENT = None


def canvas(size):
    return [[TRANSPARENT] * size for _ in range(size)]


def rect(pixels, left, top, right, bottom, color):
    for y in range(top, bottom):
        for x in range(left, right):
            pixels[y][x] = color


def frame(pixels, left, top, right, bottom, color):
    for x in range(left, right):
        pixels[top][x] = pixels[bottom - 1][x] = color
    for y in range(top, bottom):
        pixels[y][left] = pixels[y][right - 1] = color


def disc(pixels, cx, cy, radius, color):
    for y, row in enumerate(pixels):
        for x in range(len(row)):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                row[x] = color


def ring(pixels, cx, cy, outer, inner, color):
    for y, row in enumerate(pixels):
        for x in range(len(row)):
            d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
            if inner * inner < d <= outer * outer:
                row[x] = color


NAVY = (21, 60, 115)
BLUE = (58, 110, 190)
SKY = (166, 202, 240)
WHITE = (255, 255, 255)
PAPER = (250, 250, 244)
GREY = (128, 128, 128)
DARK = (64, 64, 64)
GREEN = (40, 150, 70)
ORANGE = (230, 140, 30)


def printer(size=32):
    """The application: a printer with a sheet coming out."""
    p = canvas(size)
    rect(p, 9, 2, 23, 12, PAPER)          # the sheet going in
    frame(p, 9, 2, 23, 12, GREY)
    rect(p, 3, 11, 29, 24, BLUE)          # the body
    frame(p, 3, 11, 29, 24, NAVY)
    rect(p, 5, 13, 27, 15, SKY)
    rect(p, 23, 17, 26, 19, GREEN)        # its light
    rect(p, 8, 20, 24, 30, PAPER)         # the sheet coming out
    frame(p, 8, 20, 24, 30, GREY)
    for y in (23, 25, 27):
        rect(p, 10, y, 22, y + 1, DARK)
    return p


def general(size=16):
    """The General page: a window with its title bar."""
    p = canvas(size)
    rect(p, 1, 2, 15, 14, WHITE)
    frame(p, 1, 2, 15, 14, NAVY)
    rect(p, 2, 3, 14, 6, BLUE)
    rect(p, 11, 4, 13, 5, WHITE)
    for y in (8, 10, 12):
        rect(p, 3, y, 11, y + 1, GREY)
    return p


def options(size=16):
    """The options pages: a check list."""
    p = canvas(size)
    rect(p, 2, 1, 14, 15, PAPER)
    frame(p, 2, 1, 14, 15, GREY)
    for y in (3, 7, 11):
        frame(p, 4, y, 7, y + 3, NAVY)
        rect(p, 8, y + 1, 12, y + 2, DARK)
    for x, y in ((4, 4), (5, 5), (6, 4), (7, 3)):
        p[y][x] = GREEN
    for x, y in ((4, 8), (5, 9), (6, 8), (7, 7)):
        p[y][x] = GREEN
    return p


def about(size=16):
    """The About page: an "i" in a blue disc."""
    p = canvas(size)
    disc(p, 8, 8, 7.5, BLUE)
    ring(p, 8, 8, 7.5, 6.5, NAVY)
    rect(p, 7, 3, 9, 5, WHITE)
    rect(p, 7, 6, 9, 12, WHITE)
    rect(p, 6, 12, 10, 13, WHITE)
    return p


def icon_file(pixels):
    """An icon file of one 32-bit image: directory, BITMAPINFOHEADER, BGRA
    rows bottom-up, then the AND mask (1 where transparent), rows padded to
    four bytes."""
    size = len(pixels)
    xor = b"".join(
        bytes((c[2], c[1], c[0], 255)) if c else b"\0\0\0\0"
        for row in reversed(pixels) for c in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, drawing in (("quorvane.ico", printer), ("general.ico", general), ("options.ico", options),
                          ("about.ico", about)):
        with open(os.path.join(here, name), "wb") as out:
            out.write(icon_file(drawing()))


if __name__ == "__main__":
    main()
