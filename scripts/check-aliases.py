#!/usr/bin/env python3
"""Fails on a macro that renames a Windows name to its A or W form.

A line such as "#define MoveFile MoveFileA" renames every later use of the
name, the product's own members too: CPrintSvcClient::MoveFile would become
MoveFileA in one file and stay MoveFile in another that misses the header.
The plain name of an A/W pair is an inline function over the A form, a type's
a using alias, and a constant's a constexpr constant, so this check looks for
the macro form in every source file of the tree.

usage: check-aliases.py [source root]
"""
import os
import re
import sys

SKIP = {".git", "build", ".ci"}
SOURCE = (".h", ".hpp", ".cpp", ".c", ".def", ".inc")
RENAMING = re.compile(r"^\s*#\s*define\s+(\w+)\s+(\w+)\s*$")


def renamings(path):
    """(line number, name, target) of each renaming macro in the file."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = RENAMING.match(line)
            if match and match.group(2) in (match.group(1) + "A", match.group(1) + "W"):
                found.append((number, match.group(1), match.group(2)))
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    failures = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIP)
        for name in sorted(files):
            if name.endswith(SOURCE):
                path = os.path.join(folder, name)
                for number, alias, target in renamings(path):
                    failures.append("%s:%d: #define %s %s: write an inline function, a using alias or a constant"
                                    % (os.path.relpath(path, root), number, alias, target))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
