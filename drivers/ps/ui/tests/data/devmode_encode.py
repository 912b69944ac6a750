#!/usr/bin/python3
# Encodes a new printer's driver DEVMODE (1804 bytes) and printer data (116
# bytes) from the record tables alone, for a PPD file and the facts of its
# parse that a plain reading of the file cannot give (checksum, feature
# order and defaults, the Resolution options as the driver makes them).
# The simple keywords (ColorDevice, LanguageLevel, Protocols,
# LandscapeOrientation, FreeVM, the suggested job and wait time-outs, the Duplex options
# and the "True" Collate option) are read here from the PPD's own text.
#
# usage: devmode_encode.py < facts.json; prints the two records in hex, one a line.
import json
import re
import struct
import sys


def keyword(text, name):
    m = re.search(r'^\*%s:\s*"?([^"\r\n]*)"?' % re.escape(name), text, re.M)
    return m.group(1).strip() if m else None


def ppd_facts(path):
    text = open(path, "rb").read().decode("latin-1")
    protocols = (keyword(text, "Protocols") or "").split()
    level = keyword(text, "LanguageLevel")
    free_vm = keyword(text, "FreeVM")
    job = keyword(text, "SuggestedJobTimeout")
    wait = keyword(text, "SuggestedWaitTimeout")
    return {
        "color": 1 if (keyword(text, "ColorDevice") or "").lower() == "true" else 0,
        "level": int(level) if level else 1,
        "tbcp": "TBCP" in protocols,
        "minus90": keyword(text, "LandscapeOrientation") == "Minus90",
        "free_vm": max(int(free_vm) if free_vm else 0, 102400),
        "job_timeout": int(job) if job else 0,
        "wait_timeout": int(wait) if wait else 240,
        "duplex": re.search(r"^\*Duplex\s+[^\s:/]+", text, re.M) is not None,
        "true_collate": re.search(r"^\*Collate\s+True[\s:/]", text, re.M) is not None,
    }


def leading_number(name):
    m = re.match(r"\d+", name)
    return int(m.group(0)) if m else 0


def integer_part(real):
    return int(real / 256)


def utf16(text, units):
    data = text.encode("utf-16-le")[: (units - 1) * 2]
    return data + b"\0" * (units * 2 - len(data))


def devmode(f, p):
    b = bytearray(1804)
    b[0:64] = utf16(f["printer"], 32)
    fields = 0x14713
    if p["color"]:
        fields |= 0x1800800
    if p["duplex"]:
        fields |= 0x1000
    if p["true_collate"]:
        fields |= 0x8000
    struct.pack_into("<HHHHI", b, 64, 0x0401, 0x0100, 220, 1584, fields)
    struct.pack_into("<hhhhhhhhhhhhh", b, 76,
                     1,                              # orientation
                     9 if f["metric"] else 1,        # paper size
                     0, 0,                           # paper length and width
                     100, 1,                         # scale, copies
                     15,                             # default source
                     f["default_resolution"],
                     2 if p["color"] else 1,         # colour
                     1,                              # duplex
                     0,                              # Y resolution
                     3,                              # TrueType option
                     1)                              # collate
    struct.pack_into("<II", b, 188, 1, 2)            # ICM method and intent

    flags = (1 << 11) | (1 << 16) | (1 << 30)
    if p["minus90"]:
        flags |= 1 << 13
    if p["level"] > 1:
        flags |= 1 << 10
    if p["tbcp"]:
        flags |= 1 << 18
    flags2 = 0
    mark, kind = f["quality"]
    if mark:
        flags |= 1 << 14
        if kind == 4:
            flags2 |= 1 << 8
    struct.pack_into("<IIIIH", b, 220, 43, flags, flags2, 2, 2)
    struct.pack_into("<12H", b, 318, 24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0)
    screen_freq, screen_angle = f["screen"]
    for n, (name, freq, angle) in enumerate(f["resolutions"][:8]):
        dpi = leading_number(name)
        struct.pack_into("<4H", b, 342 + 8 * n, dpi, dpi,
                         integer_part(freq or screen_freq), integer_part(angle or screen_angle))
    b[411] = 1                                       # pages-per-sheet border
    b[420:500] = utf16("(None)", 40)
    b[500:580] = utf16("(None)", 40)
    b[608:614] = b"(None)"
    b[672:678] = b"(None)"
    struct.pack_into("<IHHHHI", b, 1004, p["color"], 2, f["checksum"], len(f["document_defaults"]), 0, 0x3C0001)
    selections = list(f["document_defaults"])
    wanted = "A4" if f["metric"] else "Letter"
    if wanted in f["page_sizes"]:
        selections[f["page_size_index"]] = f["page_sizes"].index(wanted)
    b[1220:1220 + len(selections)] = bytes(selections)
    country = f["country"]
    struct.pack_into("<I", b, 1712, 0 if country in (1, 2) else 1)
    struct.pack_into("<I", b, 1784, 1)
    struct.pack_into("<I", b, 1800, 43)
    return bytes(b)


def strict_metric(country):
    inch = country in (1, 2) or 50 <= country <= 54 or 56 <= country <= 59 or 500 <= country <= 599
    return not inch


def printer_data(f, p):
    b = bytearray(116)
    flags = 0
    if strict_metric(f["country"]):
        flags |= 1 << 0
    if f.get("printer_ht"):
        flags |= 1 << 1
    if f["codepage"] != 1252:
        flags |= 1 << 3
    if p["true_collate"] and p["color"]:
        flags |= 1 << 5
    free_vm = p["free_vm"]
    if f.get("free_mem") is not None:
        free_vm = max(f["free_mem"] * 1024, 102400)
    printer = f["printer_defaults"]
    memory = 0
    if f["vm_option_index"] is not None:
        memory = leading_number(f["vm_options"][printer[f["vm_option_index"]]])
    struct.pack_into("<HHIIIIII", b, 0, 0x0100, 116, 19, flags, free_vm, memory, p["job_timeout"],
                     p["wait_timeout"])
    struct.pack_into("<HH", b, 44, f["checksum"], len(printer))
    b[48:48 + len(printer)] = bytes(printer)
    struct.pack_into("<I", b, 112, 19)
    return bytes(b)


def main():
    facts = json.load(sys.stdin)
    ppd = ppd_facts(facts["ppd"])
    print(devmode(facts, ppd).hex())
    print(printer_data(facts, ppd).hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())
