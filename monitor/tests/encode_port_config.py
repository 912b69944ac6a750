"""Encodes the monitor's port configuration record (4276 bytes) from the
record's table of fields: little-endian 32-bit numbers, UTF-16LE texts ended
by a zero character inside their field, every other byte zero. Prints the
record as hexadecimal digits, or writes it to a file with --out.

usage: encode_port_config.py [--out FILE] [Field=value ...]
"""
import struct
import sys

RECORD_SIZE = 4276

# Field name, offset, and either "u32" or the field's size in characters.
FIELDS = [
    ("PortName", 0, 64),
    ("Version", 128, "u32"),
    ("Size", 132, "u32"),
    ("Description", 140, 1024),
    ("RemoteHost", 2188, 132),
    ("PortType", 2452, "u32"),
    ("NoCompression", 2456, "u32"),
    ("NetPrinting", 2460, "u32"),
    ("UseLocalPrinterName", 2464, "u32"),
    ("Archived", 2468, "u32"),
    ("MaxBandwidth", 2472, "u32"),
    ("DynamicHosting", 2476, "u32"),
    ("RemotePrinter", 2480, 512),
    ("DynamicIdentifier", 3504, 128),
    ("CreateSpoolFile", 3760, "u32"),
]


def encode(values):
    record = bytearray(RECORD_SIZE)
    layout = {name: (offset, kind) for name, offset, kind in FIELDS}
    for name, text in values.items():
        if name not in layout:
            raise SystemExit("unknown field " + name)
        offset, kind = layout[name]
        if kind == "u32":
            struct.pack_into("<I", record, offset, int(text, 0))
            continue
        units = text.encode("utf-16-le")
        if len(units) // 2 > kind - 1:
            raise SystemExit("text of %s longer than its field" % name)
        record[offset:offset + len(units)] = units
    return bytes(record)


def main(args):
    out = None
    if args[:1] == ["--out"]:
        out, args = args[1], args[2:]
    values = dict(arg.split("=", 1) for arg in args)
    record = encode(values)
    if out:
        with open(out, "wb") as stream:
            stream.write(record)
    else:
        print(record.hex())


if __name__ == "__main__":
    main(sys.argv[1:])
