#!/usr/bin/env python3
"""Writes the printer font metrics files of the Type 1 fonts a test machine
has installed, from the metrics of Debian's URW base 35 fonts, and the
manifest that testing/Type1Fonts.h registers them from.

A metrics file has the layout Windows gives printer font metrics,
little-endian: the 117-byte header (version, size, copyright, type, point
size, resolutions, ascent, leadings, then italic at 80, underline at 81,
strike-out at 82, weight at 83, character set at 85, pixel width and
height, pitch and family at 90, average and largest width, first, last,
default and break character, width bytes, then the offsets of the device
name at 101 and of the face name at 105, and two unused bit offsets), the
30-byte extension with the offsets of the extended metrics, the width
table and the driver information (the PostScript name), the 52-byte
extended metrics, then the device name "PostScript", the face name, the
widths of the characters 32 to 255 and the PostScript name, each text
ended by a NUL. Pitch and family follow the metrics file's own convention:
the low bit set is a proportional font.

The fixture set is six fonts with usable metrics, one registered without a
metrics file, one whose file ends with its header (117 bytes: its face
offset points into the header's copyright text, so that a reader taking
such a file would find a face name), and, marked "unsafe", fonts whose
face names a job may not carry: a double quote, a byte outside ASCII, an
offset outside the file, a name not ended inside it, and one with a value
name of 143 characters.

The manifest "fonts.txt" has one line a font, tab-separated: the set
("plain" or "unsafe"), the value name, where the metrics file is
registered ("fonts": by name in the Windows folder's Fonts, "drive": as
C:\\psfonts\\pfm\\<name>, "rooted": the host file as a path that begins
with a backslash, "hostdrive": the host file on drive Z:), the metrics
file's name in the output folder ("-": none is written), the same two for
the outline file (the Debian file's host path), the face name the metrics
file gives, in hex (empty when the file has none inside it), then the
weight, italic, underline, strike-out, character set and pitch and family
the metrics give a font (the character set 200 given as 1).

usage: make_type1_fonts.py <output folder> [count]
       with a count, that many fonts of the "plain" kind instead, cycling
       through the Debian fonts, their metrics in Fonts and their outlines
       the Debian files, for the benchmark.
"""
import functools
import os
import struct
import sys

AFM_DIR = "/usr/share/fonts/type1/urw-base35"

FF_ROMAN, FF_SWISS, FF_MODERN, FF_SCRIPT, FF_DECORATIVE = 0x10, 0x20, 0x30, 0x40, 0x50
ANSI, SYMBOL = 0, 2

HEADER_SIZE = 117
EXTENSION_SIZE = 30
EXTENDED_METRICS_SIZE = 52
FIRST_CHAR, LAST_CHAR = 32, 255

# (set, Debian font, value name or None for the AFM's full name, metrics
# form, outline form, family, character set, face name override, layout)
# layout: "full", "none" (no file), "header" (117 bytes), "outside" (face
# offset past the end), "unended" (the face name runs to the file's end).
FIXTURES = [
    ("plain", "NimbusSans-Regular", None, "fonts", "fonts", FF_SWISS, ANSI, None, "full"),
    ("plain", "NimbusSans-BoldItalic", None, "drive", "drive", FF_SWISS, ANSI, None, "full"),
    ("plain", "NimbusMonoPS-Regular", None, "fonts", "rooted", FF_MODERN, ANSI, None, "full"),
    ("plain", "NimbusRoman-Italic", None, "drive", "hostdrive", FF_ROMAN, ANSI, None, "full"),
    ("plain", "StandardSymbolsPS", None, "fonts", "fonts", FF_DECORATIVE, SYMBOL, None, "full"),
    ("plain", "Z003-MediumItalic", None, "fonts", "rooted", FF_SCRIPT, 200, None, "full"),
    ("plain", "P052-Roman", None, "fonts", "fonts", FF_ROMAN, ANSI, None, "none"),
    ("plain", "D050000L", None, "fonts", "rooted", FF_DECORATIVE, SYMBOL, None, "header"),
    ("unsafe", "NimbusSans-Bold", "Nimbus Sans Quoted", "fonts", "rooted", FF_SWISS, ANSI,
     b'Nimbus "Sans"', "full"),
    ("unsafe", "NimbusSans-Italic", "Nimbus Sans Accented", "fonts", "rooted", FF_SWISS, ANSI,
     b"Nimbus Sans \xc9dition", "full"),
    ("unsafe", "NimbusSansNarrow-Regular", "Nimbus Sans Narrow " + "Long " * 24 + "Name", "fonts", "rooted",
     FF_SWISS, ANSI, b'Narrow "Long"', "full"),
    ("unsafe", "NimbusSansNarrow-Oblique", "Nimbus Sans Narrow Outside", "fonts", "rooted", FF_SWISS, ANSI,
     None, "outside"),
    ("unsafe", "NimbusSansNarrow-Bold", "Nimbus Sans Narrow Unended", "fonts", "rooted", FF_SWISS, ANSI,
     None, "unended"),
]


@functools.lru_cache(maxsize=None)
def read_afm(name):
    fields, widths = {}, {}
    with open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1") as afm:
        for line in afm:
            if line.startswith("C "):
                parts = [part.split() for part in line.split(";")]
                code = int(parts[0][1])
                width = next(int(part[1]) for part in parts if part and part[0] == "WX")
                if code >= 0:
                    widths[code] = width
            else:
                key, _, value = line.strip().partition(" ")
                fields.setdefault(key, value)
    return fields, widths


def weight_of(text):
    return {"Light": 300, "Regular": 400, "Roman": 400, "Book": 400, "Medium": 500, "Demi": 600,
            "Bold": 700}.get(text, 400)


def metrics_file(afm_name, family, char_set, face_override, layout):
    """The metrics file's bytes and the LOGFONT fields it gives a font."""
    fields, widths = read_afm(afm_name)
    face = face_override if face_override is not None else fields["FamilyName"].encode("ascii")
    fixed = fields.get("IsFixedPitch") == "true"
    italic = 1 if float(fields.get("ItalicAngle", "0")) != 0 else 0
    weight = weight_of(fields.get("Weight", "Regular"))
    pitch_and_family = family | (0 if fixed else 1)
    left, bottom, right, top = (int(v) for v in fields["FontBBox"].split())
    space = widths.get(32, 250)
    table = [widths.get(code, space) for code in range(FIRST_CHAR, LAST_CHAR + 1)]
    cap_height = int(fields.get("CapHeight", "700"))
    x_height = int(fields.get("XHeight", str(cap_height * 2 // 3)))

    device = b"PostScript\0"
    extended_at = HEADER_SIZE + EXTENSION_SIZE
    device_at = extended_at + EXTENDED_METRICS_SIZE
    face_at = device_at + len(device)
    widths_at = face_at + len(face) + 1
    driver_info_at = widths_at + 2 * len(table)
    postscript_name = fields["FontName"].encode("ascii") + b"\0"
    size = driver_info_at + len(postscript_name)
    if layout == "unended":
        # The face name last, without its NUL.
        widths_at = device_at + len(device)
        driver_info_at = widths_at + 2 * len(table)
        face_at = driver_info_at + len(postscript_name)
        size = face_at + len(face)
    copyright_text = b"Made from the URW base 35 metrics"
    if layout == "header":
        copyright_text = face
        face_at = 6
        size = HEADER_SIZE
    elif layout == "outside":
        face_at = size + 64

    header = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIII",
        0x0100, size, copyright_text.ljust(60, b"\0")[:60], 0x0081, 10, 300, 300,
        top, max(0, top - bottom - 1000), 196,
        italic, 0, 0, weight, char_set,
        (right - left) if fixed else 0, top - bottom, pitch_and_family,
        widths.get(ord("x"), space), max(table), FIRST_CHAR, LAST_CHAR, 149 - FIRST_CHAR, 32 - FIRST_CHAR,
        0, device_at, face_at, 0, 0)
    assert len(header) == HEADER_SIZE
    logfont = (weight, italic, 0, 0, 1 if char_set == 200 else char_set, pitch_and_family)
    if layout == "header":
        return header, logfont, face
    extension = struct.pack("<HIIIIIII", EXTENSION_SIZE, extended_at, widths_at, 0, 0, 0, driver_info_at, 0)
    extended = struct.pack("<26h", EXTENDED_METRICS_SIZE, 240, 0, 1000, 3, 1000, 1000, cap_height, x_height,
                           top, -bottom, int(-float(fields.get("ItalicAngle", "0")) * 10), -400, 250, 600, 600,
                           -int(fields.get("UnderlinePosition", "-100")),
                           int(fields.get("UnderlineThickness", "50")), 0, 0, 0, 0, x_height // 2, 50, 0, 0)
    width_bytes = struct.pack("<%dH" % len(table), *table)
    if layout == "unended":
        data = header + extension + extended + device + width_bytes + postscript_name + face
    else:
        data = header + extension + extended + device + face + b"\0" + width_bytes + postscript_name
    assert len(data) == size
    if layout in ("outside", "unended"):
        face = b""
    return data, logfont, face


def write_set(folder, rows):
    """rows: (set, Debian font, value name, metrics file stem, metrics form,
    outline form, family, character set, face name override, layout)."""
    os.makedirs(folder, exist_ok=True)
    lines = []
    for kind, afm_name, name, stem, metrics_form, outline_form, family, char_set, face_override, layout in rows:
        data, logfont, face = metrics_file(afm_name, family, char_set, face_override, layout)
        if layout in ("none", "header"):
            # Without usable metrics a font has no face name or fields of its own.
            face, logfont = b"", (0,) * 6
        metrics_name = "-"
        if layout != "none":
            metrics_name = stem + ".pfm"
            with open(os.path.join(folder, metrics_name), "wb") as out:
                out.write(data)
        lines.append("\t".join([kind, name, metrics_form, metrics_name, outline_form,
                                os.path.join(AFM_DIR, afm_name + ".t1"), face.hex()]
                               + [str(value) for value in logfont]))
    with open(os.path.join(folder, "fonts.txt"), "w", encoding="ascii") as manifest:
        manifest.write("\n".join(lines) + "\n")


def fixture_rows():
    rows = []
    for kind, afm_name, value_name, metrics_form, outline_form, family, char_set, face, layout in FIXTURES:
        name = value_name or read_afm(afm_name)[0]["FullName"]
        rows.append((kind, afm_name, name, afm_name, metrics_form, outline_form, family, char_set, face, layout))
    return rows


def bench_rows(count):
    plain = [row for row in FIXTURES if row[0] == "plain" and row[8] == "full"]
    rows = []
    for index in range(count):
        _, afm_name, _, _, _, family, char_set, _, _ = plain[index % len(plain)]
        name = "%s %04d" % (read_afm(afm_name)[0]["FullName"], index)
        rows.append(("plain", afm_name, name, "bench%04d" % index, "fonts", "rooted", family, char_set, None,
                     "full"))
    return rows


def main():
    folder = sys.argv[1]
    write_set(folder, bench_rows(int(sys.argv[2])) if len(sys.argv) > 2 else fixture_rows())


if __name__ == "__main__":
    main()
