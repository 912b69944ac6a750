#!/usr/bin/env python3
"""Writes the print page's layout pictures of the language resource module
into the folder given, 32 x 40 pixels in 24 bits, pure green (0, 255, 0)
wherever they are transparent: an open booklet ("Booknone"), the booklet's
making in three steps, a printed sheet with its fold line ("Bookmak1"), the
sheets gathered ("Bookmak2") and the bound booklet ("Bookmak3"), and a
poster of two by two pages ("Postnone").
"""
import os
import sys

from bmp24 import bmp24

WIDTH, HEIGHT = 32, 40
GREEN, WHITE, BLACK, GREY, BLUE = 0x00FF00, 0xFFFFFF, 0x000000, 0x808080, 0x0000C0


class Picture:
    def __init__(self):
        self.pixels = [[GREEN] * WIDTH for _ in range(HEIGHT)]

    def sheet(self, left, top, right, bottom):
        """A white rectangle with a black frame, both edges included."""
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                edge = x in (left, right) or y in (top, bottom)
                self.pixels[y][x] = BLACK if edge else WHITE

    def line(self, x0, y0, x1, y1, colour):
        """A horizontal or vertical line, both ends included."""
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.pixels[y][x] = colour

    def text(self, left, top, right, rows):
        for n in range(rows):
            self.line(left, top + 3 * n, right, top + 3 * n, BLUE)

    def bmp(self):
        return bmp24(self.pixels)


def booknone():
    p = Picture()
    p.sheet(1, 8, 15, 31)
    p.sheet(16, 8, 30, 31)
    p.text(4, 12, 12, 6)
    p.text(19, 12, 27, 6)
    return p


def bookmak1():
    p = Picture()
    p.sheet(1, 10, 30, 29)
    p.line(16, 11, 16, 28, GREY)
    p.text(4, 14, 13, 5)
    p.text(19, 14, 27, 5)
    return p


def bookmak2():
    p = Picture()
    for n in range(3):
        p.sheet(2 + 3 * n, 4 + 4 * n, 20 + 3 * n, 27 + 4 * n)
    p.text(12, 17, 22, 6)
    return p


def bookmak3():
    p = Picture()
    p.sheet(8, 4, 27, 35)
    p.line(8, 5, 8, 34, GREY)
    p.line(9, 5, 9, 34, GREY)
    p.text(12, 9, 24, 8)
    return p


def postnone():
    p = Picture()
    for top, bottom in ((2, 19), (20, 37)):
        for left, right in ((1, 15), (16, 30)):
            p.sheet(left, top, right, bottom)
    p.line(6, 10, 25, 10, BLUE)
    p.line(6, 29, 25, 29, BLUE)
    p.line(6, 10, 6, 29, BLUE)
    p.line(25, 10, 25, 29, BLUE)
    return p


def main():
    folder = sys.argv[1]
    pictures = {
        "booknone.bmp": booknone(),
        "bookmak1.bmp": bookmak1(),
        "bookmak2.bmp": bookmak2(),
        "bookmak3.bmp": bookmak3(),
        "postnone.bmp": postnone(),
    }
    os.makedirs(folder, exist_ok=True)
    for name, picture in pictures.items():
        data = picture.bmp()
        path = os.path.join(folder, name)
        # Unchanged files keep their times: the resources need no new reading.
        if os.path.exists(path) and open(path, "rb").read() == data:
            continue
        with open(path, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
