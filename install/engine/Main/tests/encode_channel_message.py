"""Encodes messages of the front-end channel's slot (520 bytes) from the
slot's table: a signed little-endian 32-bit kind at 0, a 512-byte text at 4
ended by a zero byte with every byte after it zero, a signed little-endian
32-bit value at 516. Prints one line of hexadecimal digits per message.

usage: encode_channel_message.py <kind>:<text as hex>:<value> ...
"""
import struct
import sys

TEXT_FIELD = 512


def encode(kind, text, value):
    if len(text) > TEXT_FIELD - 1:
        raise ValueError("text of %d bytes leaves no room for its terminator" % len(text))
    return struct.pack("<i%dsi" % TEXT_FIELD, kind, text, value)


for argument in sys.argv[1:]:
    kind, text, value = argument.split(":")
    record = encode(int(kind), bytes.fromhex(text), int(value))
    assert len(record) == 520
    print(record.hex())
