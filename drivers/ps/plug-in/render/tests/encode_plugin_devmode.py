"""Encodes the plug-ins' private DEVMODE part (7672 bytes) from the tables of
its fields, independently of the plug-ins' code: little-endian numbers,
UTF-16LE texts ended by a zero character inside their field, IEEE doubles.
Fields without a default and padding keep the bytes of the buffer.

usage:
  encode_plugin_devmode.py defaults FILL          the defaults over a buffer of FILL bytes
  encode_plugin_devmode.py input SIZE [F=V ...]   defaults over zeros with the size field SIZE and the given fields
  encode_plugin_devmode.py merge FILL SIZE [F=V ...]
                                                  that input merged into a buffer of FILL bytes that holds the
                                                  signature
Prints the part as hexadecimal digits.
"""
import struct
import sys

PART_SIZE = 7672
SIGNATURE = (ord("K") << 24) | (ord("W") << 16) | (ord("H") << 8) | ord("V")

# Field name, offset, kind ("u32", "i32", "u16", "u8", "f64" or a text's
# capacity in characters), default (None: not written).
WATERMARK = [
    ("name", 0, 128, ""), ("text", 256, 128, ""), ("angle", 512, "f64", 0.0),
    ("colour", 520, "u32", 0), ("faceName", 524, 64, "Arial"), ("fontSize", 652, "u32", 72),
    ("fontStyle", 656, "u32", 0), ("effects", 660, "u32", 0), ("intensity", 664, "u16", 100),
    ("position", 668, "u32", 0), ("unit", 672, "u8", 1), ("verticalOffset", 680, "f64", 0.0),
    ("horizontalOffset", 688, "f64", 0.0), ("charSet", 696, "u32", 0), ("dynamicText", 700, "u32", 0),
]
FAX = [
    ("faxNumber", 0, 128, ""), ("stationId", 256, 128, ""), ("resolution", 512, "u16", 0),
    ("coverPage", 516, "u32", 0), ("recipientName", 520, 128, ""), ("senderName", 776, 128, ""),
    ("senderCompany", 1032, 128, ""), ("senderAddress", 1288, 256, ""), ("reserved", 1800, 256, ""),
    ("senderFax", 2312, 64, ""), ("senderPhone", 2440, 64, ""), ("senderMail", 2568, 64, ""),
    ("comments", 2696, 1024, ""), ("coverParts", 4744, "u32", 7),
]
COLOUR = [(name, 7328 + 4 * index, "i32", 0) for index, name in enumerate(
    ["correction", "rgbImages", "rgbText", "rgbGraphics", "cmykImages", "cmykText", "cmykGraphics", "balance",
     "cyan", "magenta", "yellow", "black", "tintkeep"])]
PART = [
    ("size", 0, "u32", PART_SIZE), ("signature", 4, "u32", SIGNATURE), ("version", 8, "u32", 10),
    ("watermarksOn", 12, "u32", 0), ("watermarkPageMode", 16, "u32", 0), ("watermarkAbove", 20, "u32", None),
] + [("wm1." + n, 24 + o, k, d) for n, o, k, d in WATERMARK] \
  + [("wm2." + n, 728 + o, k, d) for n, o, k, d in WATERMARK] + [
    ("rotate180", 1432, "u32", 0), ("jobType", 1436, "u32", 0), ("pageSizePolicy", 1440, "u16", 2),
    ("outputFile", 1442, 512, ""), ("holdUserName", 2466, 25, ""), ("pin", 2516, 5, ""),
    ("refuseEscapes", 2528, "u32", 0), ("fromPaperEdge", 2532, "u32", 1), ("accountOn", 2536, "u32", 0),
    ("accountNumber", 2540, 17, ""), ("suppressed", 2576, "u32", 0),
] + [("fax." + n, 2580 + o, k, d) for n, o, k, d in FAX] + COLOUR + [
    ("keepHeldJobs", 7380, "u32", 0), ("escapeDrawing", 7384, "u32", 0), ("profileName", 7388, 128, None),
    ("profileLoaded", 7644, "u32", None), ("brightness", 7648, "i32", 0), ("contrast", 7652, "i32", 0),
    ("saturation", 7656, "i32", None), ("autoCorrection", 7660, "u32", 1), ("fineLines", 7664, "u32", 0),
    ("reserved", 7668, "u32", None),
]
FORMATS = {"u32": "<I", "i32": "<i", "u16": "<H", "u8": "<B", "f64": "<d"}


def put(part, offset, kind, value):
    if kind in FORMATS:
        if kind == "i32" and isinstance(value, int) and value > 0x7FFFFFFF:
            kind = "u32"
        struct.pack_into(FORMATS[kind], part, offset, value)
        return
    units = value.encode("utf-16-le")
    if len(units) // 2 > kind:
        raise SystemExit("text longer than its field")
    # A text fills its field: zeros after it, as a cleared field holds.
    part[offset:offset + 2 * kind] = units + bytes(2 * kind - len(units))


def defaults(part):
    for _, offset, kind, default in PART:
        if default is not None:
            put(part, offset, kind, default)


def set_fields(part, assignments):
    layout = {name: (offset, kind) for name, offset, kind, _ in PART}
    for assignment in assignments:
        name, text = assignment.split("=", 1)
        offset, kind = layout[name]
        if kind == "f64":
            value = float(text)
        elif kind in FORMATS:
            value = int(text, 0)
        else:
            value = text
        put(part, offset, kind, value)


def make_input(size, assignments):
    part = bytearray(PART_SIZE)
    defaults(part)
    set_fields(part, assignments)
    struct.pack_into("<I", part, 0, size)
    return part


def merge(fill, source):
    out = bytearray([fill]) * PART_SIZE
    struct.pack_into("<I", out, 4, SIGNATURE)
    same = source[4:8] == out[4:8]
    defaults(out)
    if same:
        count = min(PART_SIZE, struct.unpack_from("<I", source, 0)[0])
        out[0:count] = source[0:count]
    struct.pack_into("<I", out, 0, PART_SIZE)
    struct.pack_into("<I", out, 8, 10)
    return out


def main(args):
    command = args[0]
    if command == "defaults":
        part = bytearray([int(args[1], 0)]) * PART_SIZE
        defaults(part)
    elif command == "input":
        part = make_input(int(args[1], 0), args[2:])
    elif command == "merge":
        part = merge(int(args[1], 0), make_input(int(args[2], 0), args[3:]))
    else:
        raise SystemExit(__doc__)
    print(part.hex())


if __name__ == "__main__":
    main(sys.argv[1:])
