#!/usr/bin/env python3
"""Inflates a printer document's blocks as they came, one at a time, and
compares the result with the original file.

Each block of the pieces file follows its 4-byte little-endian length. The
blocks together are one zlib stream that is never finished: what each block
gives out must continue the original, and all blocks give all of it.

usage: inflate_pieces.py <pieces file> <original file>
prints "blocks <n> bytes <m>" and exits 0 when the data is the original's.
"""
import struct
import sys
import zlib


def main():
    pieces_path, original_path = sys.argv[1], sys.argv[2]
    with open(original_path, "rb") as f:
        original = f.read()
    with open(pieces_path, "rb") as f:
        pieces = f.read()
    inflater = zlib.decompressobj()
    out = bytearray()
    offset = blocks = 0
    while offset < len(pieces):
        (length,) = struct.unpack_from("<I", pieces, offset)
        offset += 4
        out += inflater.decompress(pieces[offset:offset + length])
        offset += length
        blocks += 1
        if not original.startswith(bytes(out)):
            print("block %d inflates past the original at %d" % (blocks, len(out)))
            return 1
    print("blocks %d bytes %d" % (blocks, len(out)))
    if bytes(out) != original:
        print("inflated %d bytes of %d" % (len(out), len(original)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
