#!/usr/bin/env python3
"""Draws the two default images of the user agent's tree and writes them as
one Windows bitmap file, treeimages.bmp: a strip of two 16x16 images side by
side, 4 bits a pixel in the sixteen standard colours, teal where the tree's
background shows (the mask colour the agent gives its image list). Image 0
is a page, for a page without an icon of its own; image 1 a folder, for an
item that has no page. Run it from anywhere; it writes beside itself:

    python3 usr/icons/draw_tree_images.py
"""
import os
import struct

# The sixteen colours of a 4-bit bitmap, in their usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
LETTERS = {
    ".": (0, 128, 128),     # the mask colour
    "g": (128, 128, 128),
    "s": (192, 192, 192),
    "w": (255, 255, 255),
    "n": (0, 0, 128),
    "y": (255, 255, 0),
    "o": (128, 128, 0),
}

PAGE = [
    "................",
    "...ggggggg......",
    "...gwwwwwgg.....",
    "...gwwwwwgsg....",
    "...gwwwwwgggg...",
    "...gwwwwwwwwg...",
    "...gwnnnnnwwg...",
    "...gwwwwwwwwg...",
    "...gwnnnnnnwg...",
    "...gwwwwwwwwg...",
    "...gwnnnnnnwg...",
    "...gwwwwwwwwg...",
    "...gwnnnnwwwg...",
    "...gwwwwwwwwg...",
    "...gggggggggg...",
    "................",
]

FOLDER = [
    "................",
    "................",
    ".ooooo..........",
    "oyyyyyo.........",
    "oyyyyyyoooooooo.",
    "owwwwwwwwwwwwwo.",
    "oyyyyyyyyyyyyyo.",
    "oyyyyyyyyyyyyyo.",
    "oyyyyyyyyyyyyyo.",
    "oyyyyyyyyyyyyyo.",
    "oyyyyyyyyyyyyyo.",
    "oyyyyyyyyyyyyyo.",
    "oyyyyyyyyyyyyyo.",
    "ooooooooooooooo.",
    "................",
    "................",
]


def strip(images):
    """The images side by side, as rows of palette indices, top row first."""
    rows = []
    for y in range(16):
        row = "".join(image[y] for image in images)
        rows.append([PALETTE.index(LETTERS[letter]) for letter in row])
    return rows


def bitmap_file(rows):
    """A BMP file of 4-bit rows: file header, BITMAPINFOHEADER, the colour
    table, then the rows bottom-up, each padded to four bytes."""
    width, height = len(rows[0]), len(rows)
    stride = ((width * 4 + 31) // 32) * 4
    pixels = b""
    for row in reversed(rows):
        packed = bytearray(stride)
        for x, index in enumerate(row):
            packed[x // 2] |= index << (0 if x % 2 else 4)
        pixels += bytes(packed)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + pixels


def main():
    for image in (PAGE, FOLDER):
        assert len(image) == 16 and all(len(row) == 16 for row in image)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "treeimages.bmp"), "wb") as out:
        out.write(bitmap_file(strip([PAGE, FOLDER])))


if __name__ == "__main__":
    main()
