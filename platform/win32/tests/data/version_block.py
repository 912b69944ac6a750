#!/usr/bin/python3
"""Encodes a VS_VERSIONINFO block from the documented layout, for the module
resource test to compare with: python3 version_block.py <block.json> prints
the block's bytes in hex.

The JSON gives "file" and "product" (four numbers each), "mask", "flags",
"os", "type", "subtype", "tables" (a list of [key, [[name, value], ...]])
and "translations" (a list of [language, code page])."""
import json
import struct
import sys


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def node(key, value, value_length, kind, children=()):
    # wLength, wValueLength, wType, szKey, padding, Value, padding, children;
    # wLength leaves out the padding after the node's last part.
    body = pad(struct.pack("<HHH", 0, value_length, kind) + utf16z(key)) + value
    for child in children:
        body = pad(body) + child
    return struct.pack("<H", len(body)) + body[2:]


def version(n):
    return (n[0] << 16 | n[1]), (n[2] << 16 | n[3])


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        block = json.load(f)
    file_ms, file_ls = version(block["file"])
    product_ms, product_ls = version(block["product"])
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000, file_ms, file_ls, product_ms, product_ls,
                        block["mask"], block["flags"], block["os"], block["type"], block["subtype"], 0, 0)
    children = []
    if block["tables"]:
        tables = []
        for key, strings in block["tables"]:
            values = [node(name, utf16z(value), len(utf16z(value)) // 2, 1) for name, value in strings]
            tables.append(node(key, b"", 0, 1, values))
        children.append(node("StringFileInfo", b"", 0, 1, tables))
    if block["translations"]:
        pairs = b"".join(struct.pack("<HH", language, code_page) for language, code_page in block["translations"])
        children.append(node("VarFileInfo", b"", 0, 1, [node("Translation", pairs, len(pairs), 0)]))
    sys.stdout.write(node("VS_VERSION_INFO", fixed, len(fixed), 0, children).hex())


main()
