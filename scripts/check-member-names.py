#!/usr/bin/env python3
"""Fails unless a built library defines each member under its own name.

A member named after a Windows call (CPrintSvcClient::MoveFile) must keep
that name in the symbol table, not the A or W form a renaming macro would
give it, so that every file that includes the class sees one name.

usage: check-member-names.py <library> <Class::Member>...
"""
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    library, members = sys.argv[1], sys.argv[2:]
    command = ["nm", "-C", "--defined-only"] + (["-D"] if ".so" in library else []) + [library]
    listing = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    failures = []
    for member in members:
        if member + "(" not in listing:
            failures.append("%s: no %s(" % (library, member))
        for suffix in ("A(", "W("):
            if member + suffix in listing:
                failures.append("%s: %s%s is defined" % (library, member, suffix))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
