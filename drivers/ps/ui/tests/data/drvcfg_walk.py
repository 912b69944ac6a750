#!/usr/bin/python3
# Walks a driver configuration data block from its published layout alone and
# prints its tags, one a line, indented two blanks a level. Every tag is a
# little-endian 32-bit ID and a 32-bit length that counts its 8 header bytes;
# its data is either a value or child tags one after another. The layout does
# not mark which, so data that divides exactly into well-formed tags is shown
# as children, and anything else as a value: 4 bytes as a signed number,
# other lengths in hex. A string subtag (a tag holding one ID-1 tag, which
# holds child 1, the text with its zero byte, and child 2, a 32-bit code page)
# is shown as its text and code page, unless the text holds a zero or control
# byte before its terminator. Exits with 1 when the block is not one
# root tag of ID 1 spanning the whole file.
#
# usage: drvcfg_walk.py <block file>
import struct
import sys

HEADER = 8


def children(data):
    """The (id, data) of the tags data divides into exactly, or None."""
    found = []
    at = 0
    while at < len(data):
        if len(data) - at < HEADER:
            return None
        tag_id, length = struct.unpack_from("<II", data, at)
        if length < HEADER or at + length > len(data):
            return None
        found.append((tag_id, data[at + HEADER:at + length]))
        at += length
    return found


def as_string(data):
    """The text and code page of a string subtag's data, or None."""
    inner = children(data) if len(data) >= HEADER else None
    if not inner or len(inner) != 1 or inner[0][0] != 1:
        return None
    parts = children(inner[0][1])
    if not parts or [tag_id for tag_id, _ in parts] != [1, 2]:
        return None
    text, page = parts[0][1], parts[1][1]
    # Numbers of the same shape are no text: a text has no zero or control
    # byte before its terminator.
    if not text or text[-1] != 0 or len(page) != 4 or any(byte < 32 for byte in text[:-1]):
        return None
    return text[:-1].decode("latin-1"), struct.unpack("<I", page)[0]


def show(tag_id, data, depth, out):
    indent = "  " * depth
    string = as_string(data)
    if string is not None:
        out.append('%s%d "%s" cp=%d' % (indent, tag_id, string[0], string[1]))
        return
    inner = children(data) if len(data) >= HEADER else None
    if not data:
        out.append("%s%d" % (indent, tag_id))
    elif inner is not None:
        out.append("%s%d" % (indent, tag_id))
        for child_id, child_data in inner:
            show(child_id, child_data, depth + 1, out)
    elif len(data) == 4:
        out.append("%s%d = %d" % (indent, tag_id, struct.unpack("<i", data)[0]))
    else:
        out.append("%s%d bytes %s" % (indent, tag_id, data.hex()))


def main():
    with open(sys.argv[1], "rb") as block_file:
        block = block_file.read()
    if len(block) < HEADER:
        print("block shorter than a tag header")
        return 1
    root_id, length = struct.unpack_from("<II", block, 0)
    if root_id != 1 or length != len(block):
        print("root %d of length %d in a block of %d bytes" % (root_id, length, len(block)))
        return 1
    out = []
    show(root_id, block[HEADER:], 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
