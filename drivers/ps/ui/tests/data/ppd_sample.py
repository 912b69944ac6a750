#!/usr/bin/python3
# Writes a fixed sample of real PPD files into a folder of the build tree:
# the PPDs that Debian's openprinting-ppds and printer-driver-postscript-hp
# ship behind their CUPS driver programs ("list", then "cat <uri>"), <count>
# of them (50 by default) taken across the two lists one after the other so
# that every maker has its share, each once. The folder gets one file per PPD
# and "sample.txt", the URIs and file names (tab-separated) in sample order; a folder whose
# list is already that of the sample is left as it is, so only the first run
# pays for the "cat" calls. "all" as the count takes every PPD.
#
# usage: ppd_sample.py [count|all] <folder>
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys

DRIVERS = ["/usr/lib/cups/driver/openprinting-ppds", "/usr/lib/cups/driver/postscript-hp"]


def run(driver, *arguments):
    return subprocess.run([driver, *arguments], check=True, capture_output=True).stdout


def listing():
    """(driver, uri) of every PPD, in the drivers' own order."""
    uris = []
    for driver in DRIVERS:
        if not os.access(driver, os.X_OK):
            continue
        seen = set()
        for line in run(driver, "list").decode("latin-1").splitlines():
            fields = shlex.split(line) if line.strip() else []
            # One PPD is listed once per device id it answers to, under a
            # number of its own each time.
            key = re.sub(r":\d+/", ":/", fields[0]) if fields else None
            if key and key not in seen:
                seen.add(key)
                uris.append((driver, fields[0]))
    return uris


def file_name(index, uri):
    base = re.sub(r"[^A-Za-z0-9._-]", "_", uri.rsplit("/", 1)[-1])
    if not base.lower().endswith(".ppd"):
        base += ".ppd"
    return "%03d-%s" % (index, base)


def main():
    if len(sys.argv) != 3:
        print("usage: ppd_sample.py [count|all] <folder>", file=sys.stderr)
        return 2
    uris = listing()
    if not uris:
        print("no PPD driver program is installed", file=sys.stderr)
        return 1
    if sys.argv[1] == "all":
        sample = uris
    else:
        count = int(sys.argv[1])
        sample = uris[::max(1, len(uris) // count)][:count]
    folder = sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    wanted = ["%s\t%s" % (uri, file_name(i, uri)) for i, (_, uri) in enumerate(sample)]
    manifest = os.path.join(folder, "sample.txt")
    if os.path.exists(manifest):
        with open(manifest) as f:
            if f.read().splitlines() == wanted:
                return 0

    def fetch(item):
        i, (driver, uri) = item
        data = run(driver, "cat", uri)
        with open(os.path.join(folder, file_name(i, uri)), "wb") as f:
            f.write(data)

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        list(pool.map(fetch, enumerate(sample)))
    with open(manifest + ".new", "w") as f:
        f.write("".join(line + "\n" for line in wanted))
    os.replace(manifest + ".new", manifest)
    return 0


if __name__ == "__main__":
    sys.exit(main())
