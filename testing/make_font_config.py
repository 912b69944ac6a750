#!/usr/bin/env python3
"""Writes a fontconfig configuration of its own: a small TrueType file for
each family named (or for count families "<prefix> 0001" onwards) in
<folder>/fonts, and <folder>/fonts.conf reading that folder alone (with
--host the host's configuration besides), its cache in <folder>/cache.

usage: make_font_config.py <folder> [--host] [--count N --prefix TEXT] [family...]
"""
import argparse
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((500, 700))
    pen.lineTo((500, 0))
    pen.closePath()
    return pen.glyph()


# A plain capital A, so that text a fallback draws in these fonts reads.
def capital_a():
    pen = TTGlyphPen(None)
    for contour in ([(40, 0), (260, 700), (340, 700), (560, 0), (460, 0), (400, 190), (200, 190), (140, 0)],
                    [(230, 280), (300, 520), (370, 280)]):
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def write_font(path, family):
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder([".notdef", "space", "A"])
    builder.setupCharacterMap({0x20: "space", 0x41: "A"})
    empty = TTGlyphPen(None).glyph()
    builder.setupGlyf({".notdef": square(), "space": empty, "A": capital_a()})
    builder.setupHorizontalMetrics({".notdef": (600, 100), "space": (300, 0), "A": (600, 100)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    builder.save(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--host", action="store_true")
    parser.add_argument("--count", type=int, default=0)
    parser.add_argument("--prefix", default="Quorvane Family")
    parser.add_argument("families", nargs="*")
    args = parser.parse_intermixed_args()
    families = list(args.families) + ["%s %04d" % (args.prefix, n) for n in range(1, args.count + 1)]
    fonts = os.path.join(args.folder, "fonts")
    os.makedirs(fonts, exist_ok=True)
    for index, family in enumerate(families):
        write_font(os.path.join(fonts, "font%05d.ttf" % index), family)
    host = '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n' if args.host else ""
    with open(os.path.join(args.folder, "fonts.conf"), "w") as out:
        out.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                  + host + "  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n</fontconfig>\n"
                  % (fonts, os.path.join(args.folder, "cache")))


if __name__ == "__main__":
    main()
