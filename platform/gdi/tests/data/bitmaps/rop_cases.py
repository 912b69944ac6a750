#!/usr/bin/env python3
"""Writes rop-cases.txt: the pixels each raster operation leaves, worked out
from the operation's truth table (the index byte of its code: bit p*4+s*2+d
is the result for pattern bit p, source bit s and destination bit d), with
the monochrome rules of Windows for 1-bit sources and destinations.

Each line: name code srcbits src dstbits dst brush text bk srcbk expected,
pixels as hex RGB joined by commas (a 1-bit bitmap's as 000000 or FFFFFF).
"""
import os

ROPS = {
    "SRCCOPY": 0x00CC0020, "SRCPAINT": 0x00EE0086, "SRCAND": 0x008800C6,
    "SRCINVERT": 0x00660046, "NOTSRCCOPY": 0x00330008, "DSTINVERT": 0x00550009,
    "PATCOPY": 0x00F00021, "BLACKNESS": 0x00000042, "WHITENESS": 0x00FF0062,
}
WHITE = 0xFFFFFF


def combine(code, p, s, d, bits):
    table = (code >> 16) & 0xFF
    out = 0
    for bit in range(bits):
        index = ((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1)
        out |= ((table >> index) & 1) << bit
    return out


# (label, source bits, source pixels, destination bits, destination pixels,
#  brush, destination text colour, destination background, source background)
CASES = [
    ("colour", 24, [0x000000, 0xFFFFFF, 0x123456, 0xF0A050], 24, [0xFFFFFF, 0x000000, 0x6699CC, 0x3C5A78],
     0x3366CC, 0x000000, 0xFFFFFF, 0xFFFFFF),
    ("mono onto colour", 1, [0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000], 24, [0x00FF00, 0x00FF00, 0x808080, 0x123456],
     0x3366CC, 0x0000FF, 0xFFFF00, 0xFFFFFF),
    ("colour onto mono", 24, [0x123456, 0xFFFFFF, 0x123456, 0xABCDEF], 1, [0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF],
     0xFFFFFF, 0x000000, 0xFFFFFF, 0x123456),
    ("mono onto mono", 1, [0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF], 1, [0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF],
     0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF),
]


def source_as_seen(src_bits, dst_bits, pixel, text, bk, src_bk):
    if src_bits == 1 and dst_bits != 1:
        return text if pixel == 0 else bk
    if src_bits != 1 and dst_bits == 1:
        return WHITE if pixel == src_bk else 0
    return pixel


def main():
    lines = []
    hexes = lambda values: ",".join("%06X" % v for v in values)
    for label, sb, src, db, dst, brush, text, bk, src_bk in CASES:
        for name, code in ROPS.items():
            expected = []
            for s, d in zip(src, dst):
                seen = source_as_seen(sb, db, s, text, bk, src_bk)
                if db == 1:
                    bit = combine(code, 1 if brush == WHITE else 0, 1 if seen == WHITE else 0, 1 if d == WHITE else 0, 1)
                    expected.append(WHITE if bit else 0)
                else:
                    expected.append(combine(code, brush, seen, d, 24))
            lines.append("%s %08X %d %s %d %s %06X %06X %06X %06X %s  # %s" % (
                name, code, sb, hexes(src), db, hexes(dst), brush, text, bk, src_bk, hexes(expected), label))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "rop-cases.txt"), "w") as out:
        out.write("# Written by rop_cases.py.\n" + "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
