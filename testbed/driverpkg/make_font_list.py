#!/usr/bin/env python3
"""Writes the font resource stand-in's prebuilt font list: a 32-bit count,
4 reserved bytes, then per font its metrics resource number and its
character-set mask, all little-endian 32-bit.

usage: make_font_list.py <output>
"""
import struct
import sys

# (metrics resource, character-set mask) of the fonts of the list.
FONTS = [(2001, 0x1), (2002, 0x1), (2003, 0x3), (2004, 0x7)]


def main():
    data = struct.pack("<II", len(FONTS), 0)
    for resource, mask in FONTS:
        data += struct.pack("<II", resource, mask)
    with open(sys.argv[1], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
