#!/usr/bin/python3
"""Writes small Windows PE files with and without a version resource, then
reads each back with pefile and prints what pefile finds, one line a file:

    <file>|<FileVersionMS>|<FileVersionLS>|<ProductVersionMS>|<ProductVersionLS>|<lang+codepage>|<FileVersion>|<ProductName>

("-" for a file pefile finds no version in). The PE layout and the version
block are written here from the published formats, independently of the
reader under test.

usage: pe_fixture.py <output folder>
"""
import os
import struct
import sys

import pefile

RT_VERSION = 16
RT_RCDATA = 10


def align(data, n=4):
    return data + b"\0" * (-len(data) % n)


def node(key, value=b"", text=False, children=b""):
    """One node of a version block: length, value length, type, key, value, children."""
    key_bytes = (key + "\0").encode("utf-16-le")
    head = struct.pack("<HHH", 0, 0, 0) + key_bytes
    body = align(head)
    if value:
        body += value
    if children:
        body = align(body) + children
    value_length = len(value) // 2 if text else len(value)
    return struct.pack("<HHH", len(body), value_length, 1 if text else 0) + body[6:]


def version_block(file_version, product_version, lang, codepage, strings):
    ms = lambda v: (v[0] << 16) | v[1]
    ls = lambda v: (v[2] << 16) | v[3]
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000, ms(file_version), ls(file_version), ms(product_version),
                        ls(product_version), 0x3F, 0, 0x00040004, 2, 0, 0, 0)
    table = b""
    for key, text in strings:
        table = align(table) + node(key, (text + "\0").encode("utf-16-le"), text=True)
    string_table = node("%04x%04x" % (lang, codepage), children=table)
    string_info = node("StringFileInfo", children=string_table)
    var = node("Translation", struct.pack("<HH", lang, codepage))
    var_info = node("VarFileInfo", children=var)
    return node("VS_VERSION_INFO", fixed, children=align(string_info) + var_info)


def resource_section(rva, resources):
    """A resource directory of one name and one language per type, then the data."""
    types = sorted(resources)
    dirs = b""
    # Root, then per type a name directory and a language directory.
    root_size = 16 + 8 * len(types)
    per_type = 2 * (16 + 8)
    entries_end = root_size + per_type * len(types)
    data_entries_end = entries_end + 16 * len(types)
    root = struct.pack("<IIHHHH", 0, 0, 0, 0, 0, len(types))
    data = b""
    data_records = b""
    subdirs = b""
    for i, kind in enumerate(types):
        name_dir = root_size + per_type * i
        lang_dir = name_dir + 24
        root += struct.pack("<II", kind, 0x80000000 | name_dir)
        subdirs += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", 1, 0x80000000 | lang_dir)
        subdirs += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", 0x409, entries_end + 16 * i)
        blob = resources[kind]
        data_rva = rva + data_entries_end + len(data)
        data_records += struct.pack("<IIII", data_rva, len(blob), 0, 0)
        data = align(data + blob)
    return root + subdirs + data_records + data


def pe_file(pe32_plus, resources):
    file_alignment = 0x200
    rva = 0x1000
    section = resource_section(rva, resources) if resources else b"\0" * 16
    raw = section + b"\0" * (-len(section) % file_alignment)
    optional_size = 240 if pe32_plus else 224
    coff = struct.pack("<HHIIIHH", 0x8664 if pe32_plus else 0x14C, 1, 0, 0, 0, optional_size, 0x2102)
    dirs = [(0, 0)] * 16
    if resources:
        dirs[2] = (rva, len(section))
    if pe32_plus:
        optional = struct.pack("<HBBIIIII", 0x20B, 14, 0, 0, len(raw), 0, 0, rva)
        optional += struct.pack("<QII", 0x180000000, 0x1000, file_alignment)
        optional += struct.pack("<HHHHHHI", 6, 0, 0, 0, 6, 0, 0)
        optional += struct.pack("<IIIHH", rva + 0x1000, 0x200, 0, 2, 0x140)
        optional += struct.pack("<QQQQII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        optional = struct.pack("<HBBIIIIII", 0x10B, 14, 0, 0, len(raw), 0, 0, rva, rva)
        optional += struct.pack("<III", 0x10000000, 0x1000, file_alignment)
        optional += struct.pack("<HHHHHHI", 4, 0, 0, 0, 4, 0, 0)
        optional += struct.pack("<IIIHH", rva + 0x1000, 0x200, 0, 2, 0x140)
        optional += struct.pack("<IIIIII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += b"".join(struct.pack("<II", *d) for d in dirs)
    assert len(optional) == optional_size
    section_header = struct.pack("<8sIIIIIIHHI", b".rsrc", len(section), rva, len(raw), 0x200, 0, 0, 0, 0,
                                 0x40000040)
    dos = b"MZ" + b"\0" * 58 + struct.pack("<I", 0x40)
    headers = dos + b"PE\0\0" + coff + optional + section_header
    headers += b"\0" * (0x200 - len(headers))
    return headers + raw


FIXTURES = {
    "driver.dll": (False, {RT_VERSION: version_block((1, 0, 0, 5), (1, 0, 0, 0), 0x0409, 0x04B0,
                                                     [("FileVersion", "1, 0, 0, 5"), ("ProductName", "Quorvane")])}),
    "tool64.exe": (True, {RT_RCDATA: b"data", RT_VERSION: version_block((2, 10, 300, 4000), (2, 10, 0, 0), 0x0407,
                                                                        0x04E4, [("ProductName", "Werkzeug \u00e4"),
                                                                                 ("FileVersion", "2.10.300.4000")])}),
    "noversion.dll": (False, {RT_RCDATA: b"only data"}),
    "noresources.dll": (True, {}),
}


def main():
    out = sys.argv[1]
    for name, (plus, resources) in FIXTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(pe_file(plus, resources))
    for name in FIXTURES:
        pe = pefile.PE(os.path.join(out, name))
        if not hasattr(pe, "VS_FIXEDFILEINFO"):
            print("%s|-" % name)
            continue
        fixed = pe.VS_FIXEDFILEINFO[0]
        strings = {}
        lang = ""
        for info in getattr(pe, "FileInfo", [[]])[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    lang = table.LangID.decode()
                    strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        print("%s|%u|%u|%u|%u|%s|%s|%s" % (name, fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS,
                                         fixed.ProductVersionLS, lang, strings.get("FileVersion", ""),
                                         strings.get("ProductName", "")))


if __name__ == "__main__":
    main()
