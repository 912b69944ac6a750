#!/usr/bin/python3
# Walks a binary PPD file from its published layout alone and prints what it
# holds, one item a line: the header's numbers and texts, the order-dependency
# and constraint tables, the font directory, and every feature with its
# options and their extension data. Texts are quoted, with backslash, quote,
# control and non-ASCII bytes as \xNN; a missing text is "-". It checks each
# offset against the block, each chain for order and each name's hash on the
# way, and exits with 1 on the first fault.
#
# usage: bpd_walk.py <file.BPD>
import struct
import sys

HEADER = 356
# Header texts in the order they follow the path.
HEADER_TEXTS = [(8, "NickName"), (52, "FileVersion"), (56, "Password"), (60, "ExitServer"),
                (120, "CustomPageCode"), (232, "JCLBegin"), (240, "JCLToPSInterpreter"), (236, "JCLEnd"),
                (244, "KWPrtFamilyID"), (248, "KWModelSizeID"), (212, "KWFileBitmapDLL"),
                (264, "KWManualDuplexFront"), (268, "KWManualDuplexBack"), (276, "JCLKWColorModelBW"),
                (280, "JCLKWColorModelColor"), (284, "KWColorModelBW"), (288, "KWColorModelColor"),
                (292, "KWWebModelID")]
# Option record size, then (name, offset) of its texts and of its extension
# record, in the order their data follows the record, by group index.
GENERIC = (24, [("translation", 12, "text"), ("invocation", 16, "text"), ("extension", 20, "ext")])
KINDS = {
    0: (56, [("translation", 12, "text"), ("extension", 16, "ext"), ("pageSize", 20, "text"),
             ("pageRegion", 24, "text")]),
    1: (32, [("translation", 12, "text"), ("invocation", 16, "text"), ("extension", 20, "ext")]),
    5: (48, [("translation", 12, "text"), ("invocation", 16, "text"), ("extension", 20, "ext"),
             ("jclInvocation", 24, "text"), ("setInvocation", 28, "text")]),
    6: (28, [("translation", 12, "text"), ("invocation", 16, "text"), ("extension", 20, "ext")]),
}
# Numbers of each kind's record after its references: (name, offset, struct code).
NUMBERS = {
    0: [("width", 28, "<i"), ("height", 32, "<i"), ("imageable", 36, "<4i"), ("winPaper", 52, "<H")],
    1: [("requiresPageRegion", 24, "<I"), ("winBin", 28, "<H")],
    5: [("qualityMark", 32, "<I"), ("qualityKind", 36, "<H"), ("screenAngle", 40, "<i"), ("screenFreq", 44, "<i")],
    6: [("vmOption", 24, "<i")],
}


class Fault(Exception):
    pass


class Block:
    def __init__(self, data):
        self.data = data

    def at(self, offset, length):
        if offset % 4 or offset < HEADER or offset + length > len(self.data):
            raise Fault("record at %d of %d bytes lies outside the block" % (offset, length))
        return offset

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def text(self, field):
        offset = self.u32(field)
        if offset == 0:
            return None
        self.at(offset, 1)
        end = self.data.find(b"\0", offset)
        if end < 0:
            raise Fault("text at %d has no terminator" % offset)
        return self.data[offset:end].decode("latin-1")

    def numbers(self, field, count_field):
        offset, count = self.u32(field), self.u16(count_field)
        if offset == 0:
            if count:
                raise Fault("numbers without an offset")
            return None
        self.at(offset, 4 * count)
        return list(struct.unpack_from("<%dI" % count, self.data, offset))


def extension(block, field):
    offset = block.u32(field)
    if offset == 0:
        return None
    block.at(offset, 36)
    return {"drvCfg": block.numbers(offset, offset + 4), "bidi": block.text(offset + 8),
            "bitmap": block.numbers(offset + 12, offset + 16), "resource": block.numbers(offset + 20, offset + 24),
            "trayFlags": block.u32(offset + 28), "optFeat": block.text(offset + 32)}


def hash_keyword(text):
    value = 0
    for byte in text.encode("latin-1"):
        value = ((value << 1) ^ byte) & 0xFFFFFFFF
    return value


def named(block, offset):
    name = block.text(offset + 4)
    if name is None or hash_keyword(name) != block.u32(offset + 8):
        raise Fault("record at %d has no name or another name's hash" % offset)
    return name


def option(block, offset, group):
    size, refs = KINDS.get(group, GENERIC)
    block.at(offset, size)
    result = {"name": named(block, offset)}
    for name, field, kind in refs:
        result[name] = block.text(offset + field) if kind == "text" else extension(block, offset + field)
    for name, field, code in NUMBERS.get(group, []):
        value = struct.unpack_from(code, block.data, offset + field)
        result[name] = list(value) if len(value) > 1 else value[0]
    return result


def feature(block, offset):
    block.at(offset, 44)
    group = block.u16(offset + 24)
    size = KINDS.get(group, GENERIC)[0]
    if block.u32(offset + 20) != size:
        raise Fault("feature at %d has options of %d bytes" % (offset, block.u32(offset + 20)))
    options, at, after = [], block.u32(offset + 40), offset + 44
    while at:
        if at < after:
            raise Fault("option chain turns back at %d" % at)
        options.append(option(block, at, group))
        after, at = at + size, block.u32(at)
    return {"name": named(block, offset), "translation": block.text(offset + 12),
            "default": block.u32(offset + 16), "groupIndex": group, "flags": block.data[offset + 26],
            "uiType": block.u16(offset + 28), "classIndex": block.u16(offset + 30),
            "printerFeature": block.u32(offset + 32), "groupSection": block.u16(offset + 36), "options": options}


def table(block, field, entry_size, code):
    offset = block.u32(field)
    block.at(offset, 4)
    count, size = block.u16(offset), block.u16(offset + 2)
    if size != entry_size:
        raise Fault("table at %d has entries of %d bytes" % (offset, size))
    block.at(offset, 4 + 12 * count)
    return [list(struct.unpack_from(code, block.data, offset + 4 + i * entry_size)) for i in range(count)]


def walk(data):
    block = Block(data)
    if len(data) <= 380 or block.u32(0) != len(data):
        raise Fault("the block's size is %d, its file's %d" % (block.u32(0), len(data)))
    if block.u16(12) != 56:
        raise Fault("format version %d" % block.u16(12))
    path_at = block.u32(4)
    block.at(path_at, 2)
    end = path_at
    while struct.unpack_from("<H", data, end)[0]:
        end += 2
        if end + 2 > len(data):
            raise Fault("path without terminator")
    result = {"size": len(data), "checksum": block.u16(14), "path": data[path_at:end].decode("utf-16-le").encode("utf-8").decode("latin-1"),
              "documentFeatures": block.u16(300), "printerFeatures": block.u16(302),
              "lastWrite": [block.u32(348), block.u32(352)],
              "freeVm": struct.unpack_from("<i", data, 44)[0], "customPageSize": block.u32(92)}
    for field, name in HEADER_TEXTS:
        result[name] = block.text(field)
    if any(block.u32(308 + 4 * i) for i in range(7)):
        raise Fault("predefined feature pointers are stored")
    result["orderDeps"] = table(block, 336, 12, "<HHiH")
    result["constraints"] = table(block, 340, 8, "<HHHH")
    fonts = block.u32(344)
    block.at(fonts, 8)
    if block.u32(fonts + 4) != 8:
        raise Fault("font entries not at 8")
    count = block.u32(fonts)
    block.at(fonts, 8 + 8 * count)
    result["fonts"] = [list(struct.unpack_from("<II", data, fonts + 8 + 8 * i)) for i in range(count)]
    features, at, after = [], block.u32(304), HEADER
    while at:
        if at < after:
            raise Fault("feature chain turns back at %d" % at)
        features.append(feature(block, at))
        after, at = at + 44, block.u32(at)
    if len(features) != result["documentFeatures"] + result["printerFeatures"]:
        raise Fault("%d features for the counts %d and %d" % (len(features), result["documentFeatures"],
                                                               result["printerFeatures"]))
    result["features"] = features
    return result


def quoted(text):
    if text is None:
        return "-"
    out = ""
    for byte in text.encode("latin-1"):
        out += chr(byte) if 0x20 <= byte < 0x7F and byte not in (0x22, 0x5C) else "\\x%02X" % byte
    return '"' + out + '"'


def numbers(values):
    return "-" if values is None else ",".join(str(v) for v in values)


def lines(ppd):
    yield "size %d" % ppd["size"]
    yield "checksum %d" % ppd["checksum"]
    yield "path " + quoted(ppd["path"])
    yield "counts %d %d" % (ppd["documentFeatures"], ppd["printerFeatures"])
    yield "lastWrite %d %d" % tuple(ppd["lastWrite"])
    yield "freeVm %d" % ppd["freeVm"]
    yield "customPageSize %d" % ppd["customPageSize"]
    for _, name in HEADER_TEXTS:
        yield "text %s %s" % (name, quoted(ppd[name]))
    for entry in ppd["orderDeps"]:
        yield "orderdep %d %d %d %d" % tuple(entry)
    for entry in ppd["constraints"]:
        yield "constraint %d %d %d %d" % tuple(entry)
    for entry in ppd["fonts"]:
        yield "font %d %d" % tuple(entry)
    for group in ppd["features"]:
        yield ("feature %s group=%d flags=%d ui=%d class=%d printer=%d section=%d default=%d translation=%s"
               % (quoted(group["name"]), group["groupIndex"], group["flags"], group["uiType"], group["classIndex"],
                  group["printerFeature"], group["groupSection"], group["default"], quoted(group["translation"])))
        for item in group["options"]:
            line = "option " + quoted(item["name"])
            for name, _, kind in KINDS.get(group["groupIndex"], GENERIC)[1]:
                if kind == "text":
                    line += " %s=%s" % (name, quoted(item[name]))
            for name, _, _ in NUMBERS.get(group["groupIndex"], []):
                value = item[name]
                line += " %s=%s" % (name, numbers(value) if isinstance(value, list) else value)
            yield line
            extension = item["extension"]
            if extension:
                yield ("extension drvCfg=%s bidi=%s bitmap=%s resource=%s tray=%d optFeat=%s"
                       % (numbers(extension["drvCfg"]), quoted(extension["bidi"]), numbers(extension["bitmap"]),
                          numbers(extension["resource"]), extension["trayFlags"], quoted(extension["optFeat"])))


def main():
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    try:
        for line in lines(walk(data)):
            print(line)
    except (Fault, struct.error, UnicodeDecodeError) as fault:
        print("fault: %s" % fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
