#!/usr/bin/python3
# Prints the "*NickName:" values of real PPD files, one a line, each once, in
# the order of the PPDs that Debian's openprinting-ppds package ships in its
# CUPS driver program (the files under /usr/share/ppd are empty placeholders),
# at most <count> of them (80 by default), taken across the whole list so that
# every maker has its share. The program's "list" gives each
# PPD's make and model, which is its NickName; the first PPD is read whole
# with "cat" to see that they agree.
#
# usage: ppd_nicknames.py [count]
import re
import shlex
import subprocess
import sys

DRIVER = "/usr/lib/cups/driver/openprinting-ppds"
NICKNAME = re.compile(r'^\*NickName:\s*"([^"\r\n]+)"', re.MULTILINE)


def run(*arguments):
    return subprocess.run([DRIVER, *arguments], check=True, capture_output=True).stdout.decode("latin-1")


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 80
    # "<uri>" <language> "<make>" "<make and model>" "<device id>" per line
    entries = [shlex.split(line) for line in run("list").splitlines() if line.strip()]
    entries = [e for e in entries if len(e) >= 4]
    if not entries:
        return 1
    first = NICKNAME.search(run("cat", entries[0][0]))
    if not first or first.group(1).strip() != entries[0][3].strip():
        print("the driver's list does not give the PPDs' NickName", file=sys.stderr)
        return 1
    seen = []
    for entry in entries[::max(1, len(entries) // count)]:
        name = entry[3].strip()
        if name and name not in seen:
            seen.append(name)
            if len(seen) == count:
                break
    for name in seen:
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
