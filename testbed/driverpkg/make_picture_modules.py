#!/usr/bin/env python3
"""Writes the per-model picture modules the picture utility's stand-in reads:
for each picture code c a resource-only module KQBM<cc>.so (an empty file)
and its resource text KQBM<cc>.rc.txt, whose STRING 1 is the model's name
"Model <cc>", cc being c in two decimal digits.

usage: make_picture_modules.py <folder> <code>...
"""
import os
import sys


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for code in (int(c) for c in sys.argv[2:]):
        stem = os.path.join(folder, "KQBM%02d" % code)
        open(stem + ".so", "wb").close()
        with open(stem + ".rc.txt", "w") as text:
            text.write("# The picture module of model %02d: its name, which the picture utility writes.\n" % code)
            text.write('STRING 1 "Model %02d"\n' % code)


if __name__ == "__main__":
    main()
