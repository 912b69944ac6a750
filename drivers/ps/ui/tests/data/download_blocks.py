#!/usr/bin/env python3
"""The passthrough blocks a font download and a flash or disk format send to
the printer, byte for byte: the bytes as they reach the job, without the
16-bit count that precedes them in the escape's input (that input is two
bytes longer, the count little-endian first).

A download job sends a first block before the font and a second one after
it:
  first:  UEL @PJL RDYMSG DISPLAY = "<face>" LF @PJL ENTER LANGUAGE =
          POSTSCRIPT LF, the target line, the exit-server block
          (%%BeginExitServer: <password> LF serverdict begin <password>
          exitserver LF %%EndExitServer LF), and for flash or disk save LF;
  second: for flash or disk restore LF, then the memory's target line, then
          UEL @PJL RDYMSG DISPLAY = "" LF UEL;
where UEL is ESC %-12345X and a target line is UEL @PJL SET
LDOWNLOADTARGET = ram, flash1 or disk1, LF. The face name is the metrics
file's when it is not empty, printable ASCII and without a double quote,
otherwise the font's value name; either is cut to 128 characters.

A format job sends one block: UEL @PJL RDYMSG DISPLAY = "<text>" LF @PJL
ENTER LANGUAGE = POSTSCRIPT LF @PJL LFORMAT DEVICE = flash1 or disk1 LF,
then UEL @PJL RDYMSG DISPLAY = "" LF UEL; the text is cut to 32 characters.

usage: download_blocks.py <folder>
           writes the cases of the table below as <case>.bin and their list,
           "blocks.txt": the case and the escape input's size, tab-separated
       download_blocks.py download <memory|flash|disk> <first|second> <face> <value name> <password>
       download_blocks.py format <flash|disk> <text>
           write one block to the standard output; the face name and the
           text are taken as the bytes the arguments are made of
"""
import os
import struct
import sys

UEL = b"\x1b%-12345X"
LF = b"\n"
TARGETS = {"memory": b"ram", "flash": b"flash1", "disk": b"disk1"}


def target_line(destination):
    return UEL + b"@PJL SET LDOWNLOADTARGET = " + TARGETS[destination] + LF


def shown_name(face, value_name):
    usable = face and all(0x20 <= byte <= 0x7E and byte != ord('"') for byte in face)
    return (face if usable else value_name)[:128]


def download_block(destination, part, face, value_name, password):
    stored = destination != "memory"
    if part == "first":
        return (UEL + b'@PJL RDYMSG DISPLAY = "' + shown_name(face, value_name) + b'"' + LF
                + b"@PJL ENTER LANGUAGE = POSTSCRIPT" + LF
                + target_line(destination)
                + b"%%BeginExitServer: " + password + LF
                + b"serverdict begin " + password + b" exitserver" + LF
                + b"%%EndExitServer" + LF
                + (b"save" + LF if stored else b""))
    return ((b"restore" + LF if stored else b"") + target_line("memory")
            + UEL + b'@PJL RDYMSG DISPLAY = ""' + LF + UEL)


def format_block(destination, text):
    return (UEL + b'@PJL RDYMSG DISPLAY = "' + text[:32] + b'"' + LF
            + b"@PJL ENTER LANGUAGE = POSTSCRIPT" + LF
            + b"@PJL LFORMAT DEVICE = " + TARGETS[destination] + LF
            + UEL + b'@PJL RDYMSG DISPLAY = ""' + LF + UEL)


LONG_NAME = b"Nimbus Sans Narrow " + b"Long " * 24 + b"Name"

# (case, destination, part, face name in the metrics, value name, password)
DOWNLOADS = [(destination + "-" + part, destination, part, b"Nimbus Sans", b"Nimbus Sans Bold Italic", b"0")
             for destination in ("memory", "flash", "disk") for part in ("first", "second")] + [
    ("memory-first-password-string", "memory", "first", b"Nimbus Sans", b"Nimbus Sans Bold Italic", b"(Hallvik)"),
    ("memory-first-quote", "memory", "first", b'Nimbus "Sans"', b"Nimbus Sans Quoted", b"0"),
    ("memory-first-accented", "memory", "first", b"Nimbus Sans \xc9dition", b"Nimbus Sans Accented", b"0"),
    ("memory-first-long", "memory", "first", b'Narrow "Long"', LONG_NAME, b"0"),
    ("memory-first-no-face", "memory", "first", b"", b"P052 Roman", b"0"),
    ("memory-first-long-face", "memory", "first", b"F" * 200, b"Long Face", b"0"),
]
# (case, destination, text)
FORMATS = [
    ("format-flash", "flash", b"Formatting flash"),
    ("format-disk", "disk", b"Formatting disk"),
    ("format-disk-long-text", "disk", b"Formatting the printer's hard disk, please wait"),
]


def write_table(folder):
    os.makedirs(folder, exist_ok=True)
    blocks = [(case, download_block(destination, part, face, value_name, password))
              for case, destination, part, face, value_name, password in DOWNLOADS]
    blocks += [(case, format_block(destination, text)) for case, destination, text in FORMATS]
    for case, block in blocks:
        with open(os.path.join(folder, case + ".bin"), "wb") as out:
            out.write(block)
    with open(os.path.join(folder, "blocks.txt"), "w", encoding="ascii") as listing:
        listing.writelines("%s\t%d\n" % (case, len(struct.pack("<H", len(block))) + len(block))
                           for case, block in blocks)


def main():
    arguments = [os.fsencode(argument) for argument in sys.argv[1:]]
    if len(arguments) == 1:
        write_table(sys.argv[1])
    elif len(arguments) == 6 and arguments[0] == b"download":
        sys.stdout.buffer.write(download_block(sys.argv[2], sys.argv[3], *arguments[3:]))
    elif len(arguments) == 3 and arguments[0] == b"format":
        sys.stdout.buffer.write(format_block(sys.argv[2], arguments[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
