#!/usr/bin/python3
"""Prints a fixture for one code page from Python's codecs: the hex of a
text's bytes in the page, a newline, and the hex of the same text in
UTF-16LE. A single-byte page's text is every byte from 0x20 up that the page
defines; a double-byte page's is a sample of its script with ASCII between.

    python3 codepage_fixture.py <code page number>"""
import sys

CODECS = {850: "cp850", 874: "cp874", 1250: "cp1250", 1251: "cp1251", 1252: "cp1252", 1253: "cp1253",
          1254: "cp1254", 1255: "cp1255", 1256: "cp1256", 1257: "cp1257", 1258: "cp1258",
          28592: "iso8859_2", 28595: "iso8859_5", 932: "cp932", 936: "gbk", 949: "cp949", 950: "cp950"}
SAMPLES = {932: "Printer \u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 \uff76\uff80\uff76\uff85 1-2",
           936: "Printer \u4e2d\u6587\u6587\u672c\u6253\u5370\u673a 3",
           949: "Printer \ud55c\uad6d\uc5b4 \ud504\ub9b0\ud130 4",
           950: "Printer \u4e2d\u6587\u7e41\u9ad4\u5370\u8868\u6a5f 5"}


def main():
    page = int(sys.argv[1])
    codec = CODECS[page]
    if page in SAMPLES:
        text = SAMPLES[page]
    else:
        chars = []
        for byte in range(0x20, 0x100):
            try:
                chars.append(bytes([byte]).decode(codec))
            except UnicodeDecodeError:
                pass
        text = "".join(chars)
    sys.stdout.write(text.encode(codec).hex() + "\n" + text.encode("utf-16-le").hex() + "\n")


main()
