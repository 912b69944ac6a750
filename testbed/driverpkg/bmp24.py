"""A 24-bit BMP file of a picture given as rows of 0xRRGGBB colours, the top
row first, as the fixture scripts beside it draw their pictures."""
import struct


def bmp24(pixels):
    """The file's bytes: stored bottom row first, blue, green, red, each row
    padded to four bytes."""
    width, height = len(pixels[0]), len(pixels)
    padding = bytes(-(width * 3) % 4)
    rows = bytearray()
    for row in reversed(pixels):
        for c in row:
            rows += bytes([c & 0xFF, (c >> 8) & 0xFF, c >> 16])
        rows += padding
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    start = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", start + len(rows), 0, 0, start) + header + bytes(rows)
