#!/usr/bin/env python3
"""Writes the per-model picture modules the picture utility's stand-in and
the manual duplex dialog read: for each picture code c a resource-only
module KQBM<cc>.so (an empty file) and its resource text KQBM<cc>.rc.txt,
cc being c in two decimal digits. STRING 1 is the model's name "Model <cc>".

The modules also hold the manual duplex animation: the pictures of turning
the printed sheets (BITMAP 101 to 103, files shared by every model) and two
frame tables (type 300, name 1 for the printer's notice, name 2 for the
model's own instructions), each a file KQBM<cc>-frames<n>.bin of 6-byte
records, three little-endian 16-bit values: bitmap id, time in
milliseconds, text line. Some models differ, so that each way a table can
be is there to be shown: see VARIANTS.

usage: make_picture_modules.py <folder> <code>...
"""
import os
import struct
import sys

from bmp24 import bmp24

WIDTH, HEIGHT = 64, 64
WHITE, BLACK, GREY, BLUE, FACE = 0xFFFFFF, 0x000000, 0x808080, 0x0000C0, 0xE0E0E0

# The printed sheets taken from the output tray, turned over, and put into
# the input tray.
PICTURES = {101: "duplex-take.bmp", 102: "duplex-turn.bmp", 103: "duplex-feed.bmp"}

PLAYED = [(101, 1500, 0), (102, 1500, 1), (103, 2000, 2)]
MODEL = [(103, 1000, 2), (102, 1000, 1), (101, 1000, 0)]

# Models whose animation differs from PLAYED and MODEL: None is no table
# (and no pictures); bytes are a table's raw bytes.
VARIANTS = {
    2: {1: None, 2: None},
    4: {1: [(101, 0, 0), (102, 1500, 1), (103, 1500, 2)]},     # a frame shown for 0 ms
    5: {1: [(102, 800, 1)]},                                   # one frame
    6: {1: [(101, 500, 0), (109, 500, 1), (103, 500, 2)]},     # a picture the module lacks
    7: {1: struct.pack("<3H", 101, 500, 0) + b"\x66"},         # no whole number of records
}


class Picture:
    def __init__(self):
        self.pixels = [[FACE] * WIDTH for _ in range(HEIGHT)]

    def box(self, left, top, right, bottom, fill, edge=BLACK):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                on_edge = x in (left, right) or y in (top, bottom)
                self.pixels[y][x] = edge if on_edge else fill

    def lines(self, left, top, right, rows):
        for n in range(rows):
            for x in range(left, right + 1):
                self.pixels[top + 3 * n][x] = BLUE

    def arrow(self, x0, x1, y):
        """A horizontal arrow from x0 to x1, its head at x1."""
        step = 1 if x1 > x0 else -1
        for x in range(x0, x1 + step, step):
            self.pixels[y][x] = BLACK
        for d in range(1, 5):
            self.pixels[y - d][x1 - step * d] = BLACK
            self.pixels[y + d][x1 - step * d] = BLACK

    def bmp(self):
        return bmp24(self.pixels)


def tray(p, top):
    p.box(4, top, 59, top + 14, GREY)


def take():
    p = Picture()
    tray(p, 44)
    p.box(10, 10, 40, 40, WHITE)
    p.lines(14, 16, 36, 6)
    p.arrow(44, 58, 25)
    return p


def turn():
    p = Picture()
    p.box(8, 14, 30, 44, WHITE)
    p.lines(12, 20, 26, 6)
    p.box(36, 14, 58, 44, WHITE)
    p.arrow(26, 40, 8)
    return p


def feed():
    p = Picture()
    tray(p, 4)
    p.box(20, 24, 50, 54, WHITE)
    p.arrow(14, 4, 38)
    return p


def table_bytes(frames):
    if isinstance(frames, bytes):
        return frames
    return b"".join(struct.pack("<3H", *frame) for frame in frames)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for number, make in ((101, take), (102, turn), (103, feed)):
        with open(os.path.join(folder, PICTURES[number]), "wb") as out:
            out.write(make().bmp())
    for code in (int(c) for c in sys.argv[2:]):
        name = "KQBM%02d" % code
        stem = os.path.join(folder, name)
        open(stem + ".so", "wb").close()
        tables = {1: PLAYED, 2: MODEL}
        tables.update(VARIANTS.get(code, {}))
        animated = any(frames is not None for frames in tables.values())
        lines = ["# The picture module of model %02d: its name, which the picture utility writes%s" %
                 (code, ",\n# and its manual duplex animation." if animated else "."),
                 'STRING 1 "Model %02d"' % code]
        if animated:
            lines += ['BITMAP %d "%s" %d %d' % (n, f, WIDTH, HEIGHT) for n, f in sorted(PICTURES.items())]
        for table, frames in sorted(tables.items()):
            path = stem + "-frames%d.bin" % table
            if frames is None:
                if os.path.exists(path):
                    os.remove(path)
                continue
            with open(path, "wb") as out:
                out.write(table_bytes(frames))
            lines.append('RESOURCE 300 %d "%s-frames%d.bin"' % (table, name, table))
        with open(stem + ".rc.txt", "w") as text:
            text.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
