#!/usr/bin/env python3
"""Writes the level lifecycle target's damaged inputs from a built level.

Usage: make_damaged_levels.py LEVEL OUT_FOLDER

OUT_FOLDER gets the level as built and copies of it with one byte inverted
at each offset below: places where one such byte once left game objects and
components naming each other wrongly (a game object listing another one's
Transform; a destruction that freed through a stale link) or an element count
far past the object's bytes. The offsets hold for the built game's Chapter00
level; on another level they still make damaged inputs.
"""

import os
import sys

OFFSETS = (12000, 8940, 1436, 118)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    level, out = sys.argv[1], sys.argv[2]
    with open(level, "rb") as source:
        data = source.read()
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "intact"), "wb") as copy:
        copy.write(data)
    for offset in OFFSETS:
        if offset >= len(data):
            sys.exit("%s has no byte %d" % (level, offset))
        damaged = bytearray(data)
        damaged[offset] ^= 0xFF
        with open(os.path.join(out, "byte-%d" % offset), "wb") as copy:
            copy.write(damaged)


if __name__ == "__main__":
    main()
