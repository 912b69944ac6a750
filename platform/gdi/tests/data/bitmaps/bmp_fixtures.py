#!/usr/bin/env python3
"""Writes the BMP fixtures of the bitmap tests with struct alone, and
fixtures.txt with each good file's size and pixels (top-down rows, hex RGB).

One picture of 5 x 3 pixels (an odd width, so that rows are padded) in 1, 4,
8 and 24 bits, with information (40-byte) and core (12-byte) headers,
bottom-up and top-down rows, full, short and no colour tables; then files
whose headers do not fit what they hold.
"""
import os
import struct

WIDTH, HEIGHT = 5, 3
INDICES = [[0, 1, 2, 3, 0], [1, 1, 0, 2, 3], [3, 2, 1, 0, 0]]
COLOURS = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF]
MONO = [0x000080, 0xFFFF00]          # a table of its own, not black and white
FILLER = 0x808080                    # the entries of a full table past the four used


def pixel(x, y, bits):
    i = INDICES[y][x]
    return MONO[i & 1] if bits == 1 else COLOURS[i]


def rows(bits, top_down):
    out = []
    order = range(HEIGHT) if top_down else reversed(range(HEIGHT))
    for y in order:
        row = bytearray()
        if bits == 24:
            for x in range(WIDTH):
                c = pixel(x, y, bits)
                row += bytes([c & 0xFF, (c >> 8) & 0xFF, c >> 16])
        else:
            acc, n = 0, 0
            for x in range(WIDTH):
                index = INDICES[y][x] & (1 if bits == 1 else 3)
                acc = (acc << bits) | index
                n += bits
                if n == 8:
                    row.append(acc)
                    acc, n = 0, 0
            if n:
                row.append(acc << (8 - n))
        while len(row) % 4:
            row.append(0)
        out.append(bytes(row))
    return b"".join(out)


def table(bits, entries, core):
    colours = (MONO if bits == 1 else COLOURS) if bits <= 8 else [0x112233, 0x445566]
    out = bytearray()
    for i in range(entries):
        c = colours[i] if i < len(colours) else FILLER
        out += bytes([c & 0xFF, (c >> 8) & 0xFF, c >> 16]) + (b"" if core else b"\0")
    return bytes(out)


def bmp(bits, core=False, top_down=False, entries=None, used=0, gap=0, width=WIDTH, height=HEIGHT,
        size_image=None, planes=1, header_size=None, data=None, offset=None, truncate=0):
    if entries is None:
        entries = (1 << bits) if bits <= 8 else 0
    if core:
        header = struct.pack("<IHHHH", 12, width, height, planes, bits)
    else:
        pixels = rows(bits, top_down) if data is None else data
        header = struct.pack("<IiiHHIIiiII", header_size or 40, width, -height if top_down else height, planes, bits,
                             0, len(pixels) if size_image is None else size_image, 2835, 2835, used, 0)
    pixels = rows(bits, top_down) if data is None else data
    colours = table(bits, entries, core)
    start = 14 + len(header) + len(colours) + gap
    body = header + colours + b"\xAA" * gap + pixels
    whole = struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, start if offset is None else offset) + body
    return whole[:len(whole) - truncate] if truncate else whole


GOOD = {
    "bits1-info-bottomup.bmp": (1, dict()),
    "bits1-core.bmp": (1, dict(core=True)),
    "bits4-info-topdown-short.bmp": (4, dict(top_down=True, entries=4, used=4)),
    "bits4-core.bmp": (4, dict(core=True)),
    "bits8-info-bottomup-short.bmp": (8, dict(entries=4, used=4)),
    "bits8-info-topdown.bmp": (8, dict(top_down=True)),
    "bits8-core.bmp": (8, dict(core=True)),
    "bits24-info-bottomup.bmp": (24, dict()),
    "bits24-info-topdown-table.bmp": (24, dict(top_down=True, entries=2, used=2)),
    "bits24-core.bmp": (24, dict(core=True)),
    "bits24-gap.bmp": (24, dict(gap=6)),
}

BAD = {
    "bad-colours.bmp": bmp(4, entries=17, used=17),
    "bad-rows.bmp": bmp(24, truncate=5),
    "bad-offset.bmp": bmp(8, offset=4000),
    "bad-size.bmp": bmp(24, width=40000, height=40000, size_image=0, data=b""),
    "bad-header.bmp": bmp(8, header_size=20),
    "bad-planes.bmp": bmp(8, planes=2),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ["# Written by bmp_fixtures.py: file width height pixels (top-down rows)."]
    for name, (bits, options) in GOOD.items():
        with open(os.path.join(here, name), "wb") as out:
            out.write(bmp(bits, **options))
        pixels = ",".join("%06X" % pixel(x, y, bits) for y in range(HEIGHT) for x in range(WIDTH))
        lines.append("%s %d %d %s" % (name, WIDTH, HEIGHT, pixels))
    for name, data in BAD.items():
        with open(os.path.join(here, name), "wb") as out:
            out.write(data)
    with open(os.path.join(here, "fixtures.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
