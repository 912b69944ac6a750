#!/usr/bin/env python3
"""Writes the bitmap control's pictures of the language resource module into
the folder given: the forbidden sign ("NOTSIGN1", its colours on black) and
its mask ("NOTSIGN2", black where the sign is, white around), 16 x 16 in 4
bits; and the test pictures, 5 x 3 pixels (an odd width, so that rows are
padded) in 1, 4, 8 and 24 bits with core (12-byte) and information (40-byte)
headers, and an 8-bit one whose information header uses 16 colours.

The test pictures' pixels, top-down: red green blue white red / green green
red blue white / white blue green red red; the 1-bit ones navy where those
have an even index, yellow where odd.
"""
import os
import struct
import sys

WIDTH, HEIGHT = 5, 3
INDICES = [[0, 1, 2, 3, 0], [1, 1, 0, 2, 3], [3, 2, 1, 0, 0]]
COLOURS = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF]
MONO = [0x000080, 0xFFFF00]
FILLER = 0x808080                   # the table's entries past those used

SIGN = 16
SIGN_COLOURS = [0x000000, 0xFF0000, 0xFFFFFF]   # black, the sign's red, white


def packed_rows(indices, bits):
    """Bottom-up rows of palette indices, or of 0xRRGGBB for 24 bits."""
    out = bytearray()
    for row in reversed(indices):
        line = bytearray()
        if bits == 24:
            for c in row:
                line += bytes([c & 0xFF, (c >> 8) & 0xFF, c >> 16])
        else:
            acc, n = 0, 0
            for i in row:
                acc, n = (acc << bits) | i, n + bits
                if n == 8:
                    line.append(acc)
                    acc, n = 0, 0
            if n:
                line.append(acc << (8 - n))
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def bmp(width, height, bits, colours, entries, core=False, used=0, indices=None):
    if core:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, used, 0)
    table = bytearray()
    for i in range(entries):
        c = colours[i] if i < len(colours) else FILLER
        table += bytes([c & 0xFF, (c >> 8) & 0xFF, c >> 16]) + (b"" if core else b"\0")
    body = header + bytes(table) + packed_rows(indices, bits)
    start = 14 + len(header) + len(table)
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, start) + body


def test_picture(bits, core=False, used=0):
    if bits == 24:
        return bmp(WIDTH, HEIGHT, 24, [], 0, core, indices=[[COLOURS[i] for i in row] for row in INDICES])
    if bits == 1:
        return bmp(WIDTH, HEIGHT, 1, MONO, 2, core, indices=[[i & 1 for i in row] for row in INDICES])
    return bmp(WIDTH, HEIGHT, bits, COLOURS, used or (1 << bits), core, used, INDICES)


def in_sign(x, y):
    # A ring with the bar from corner to corner, so that the top-left pixel
    # is the sign's.
    distance = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
    return 5.0 <= distance <= 7.5 or abs(x - y) <= 1


def main():
    folder = sys.argv[1]
    sign = [[1 if in_sign(x, y) else 0 for x in range(SIGN)] for y in range(SIGN)]
    mask = [[0 if v else 2 for v in row] for row in sign]
    pictures = {
        "notsign1.bmp": bmp(SIGN, SIGN, 4, SIGN_COLOURS, 16, indices=sign),
        "notsign2.bmp": bmp(SIGN, SIGN, 4, SIGN_COLOURS, 16, indices=mask),
        "dib1-core.bmp": test_picture(1, core=True),
        "dib1-info.bmp": test_picture(1),
        "dib4-core.bmp": test_picture(4, core=True),
        "dib4-info.bmp": test_picture(4),
        "dib8-core.bmp": test_picture(8, core=True),
        "dib8-info.bmp": test_picture(8),
        "dib8-used16.bmp": test_picture(8, used=16),
        "dib24-core.bmp": test_picture(24, core=True),
        "dib24-info.bmp": test_picture(24),
    }
    os.makedirs(folder, exist_ok=True)
    for name, data in pictures.items():
        path = os.path.join(folder, name)
        # Unchanged files keep their times: the resources need no new reading.
        if os.path.exists(path) and open(path, "rb").read() == data:
            continue
        with open(path, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
