#!/usr/bin/env python3
"""Writes the font resource stand-in's prebuilt font list and its printer
font descriptions.

The list: a 32-bit count, 4 reserved bytes, then per font its description's
resource number and its character-set mask, all little-endian 32-bit.

A description (file KQDRVDF.font<id> beside the list): two 32-bit offsets
from its start, to the family name (UTF-16LE, zero-ended) and to the first
alias (0: none); an alias is the 32-bit offset of the next alias (0: the
last) and its 8-bit zero-ended name.

usage: make_font_list.py <output list>
"""
import os
import struct
import sys

# (description resource, character-set mask) of the fonts of the list.
FONTS = [(2001, 0x1), (2002, 0x1), (2003, 0x3), (2004, 0x7)]

# Description resource -> (family, aliases): the prebuilt list's fonts, the
# PPD fonts of the fixtures (their resource numbers are the driver's table
# of resident fonts) and one font of each East Asian font card.
DESCRIPTIONS = {
    2001: ("Courier", []),
    2002: ("Helvetica", ["Helv"]),
    2003: ("Times-Roman", ["Tms Rmn"]),
    2004: ("Symbol", []),
    28: ("Courier", []),
    29: ("Courier", []),
    36: ("Helvetica", ["Helv"]),
    43: ("Helvetica-Narrow", []),
    60: ("Symbol", []),
    64: ("Times-Roman", ["Tms Rmn", "Times"]),
    180: ("HG-MinchoL", ["HGMinchoL"]),
    190: ("MD_BatangChe", []),
    210: ("CFangSong-Light", []),
    220: ("MingMT-Light", []),
}


def description(family, aliases):
    name = family.encode("utf-16-le") + b"\0\0"
    head = 8
    data = bytearray(struct.pack("<II", head, head + len(name) if aliases else 0) + name)
    for index, alias in enumerate(aliases):
        at = len(data)
        text = alias.encode("ascii") + b"\0"
        following = at + 4 + len(text) if index + 1 < len(aliases) else 0
        data += struct.pack("<I", following) + text
    return bytes(data)


def main():
    data = struct.pack("<II", len(FONTS), 0)
    for resource, mask in FONTS:
        data += struct.pack("<II", resource, mask)
    with open(sys.argv[1], "wb") as out:
        out.write(data)
    folder = os.path.dirname(sys.argv[1])
    for resource, (family, aliases) in DESCRIPTIONS.items():
        with open(os.path.join(folder, "KQDRVDF.font%d" % resource), "wb") as out:
            out.write(description(family, aliases))


if __name__ == "__main__":
    main()
