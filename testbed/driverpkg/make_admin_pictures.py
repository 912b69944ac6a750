#!/usr/bin/env python3
"""Writes the administrator's lock mark of the language resource module into
the folder given, 12 x 12 pixels in 24 bits, as the pair a list draws it
with: "admin2.bmp" the mask (black where the lock is, white around it),
ANDed first, and "admin1.bmp" the lock in its colours on black, ORed over it.
"""
import os
import sys

from bmp24 import bmp24

SIZE = 12
BLACK, WHITE, GOLD, DARK, GREY = 0x000000, 0xFFFFFF, 0xE0C000, 0x604000, 0x808080

# The lock, row by row: S shackle, B body, K keyhole, . nothing.
LOCK = [
    "....SSSS....",
    "...S....S...",
    "..S......S..",
    "..S......S..",
    "..S......S..",
    ".BBBBBBBBBB.",
    ".BBBBBBBBBB.",
    ".BBBBKKBBBB.",
    ".BBBBKKBBBB.",
    ".BBBBBKBBBB.",
    ".BBBBBBBBBB.",
    ".BBBBBBBBBB.",
]
COLOURS = {"S": GREY, "B": GOLD, "K": DARK}


def main():
    folder = sys.argv[1]
    image = [[COLOURS.get(c, BLACK) for c in row] for row in LOCK]
    mask = [[WHITE if c == "." else BLACK for c in row] for row in LOCK]
    os.makedirs(folder, exist_ok=True)
    for name, pixels in (("admin1.bmp", image), ("admin2.bmp", mask)):
        data = bmp24(pixels)
        path = os.path.join(folder, name)
        # Unchanged files keep their times: the resources need no new reading.
        if os.path.exists(path) and open(path, "rb").read() == data:
            continue
        with open(path, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
