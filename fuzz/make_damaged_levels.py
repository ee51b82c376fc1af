#!/usr/bin/env python3
"""Writes the level lifecycle target's damaged inputs from a built level.

Usage: make_damaged_levels.py LEVEL OUT_FOLDER

OUT_FOLDER gets the level as built ("intact") and copies of it named
"byte-N", each with the one byte at offset N inverted (XOR 0xFF). On the
built game's Chapter00 level (GameData/level2) the offsets hit:
  12572  a game object's component list, which then names another one's
         Transform (the level's link check refuses it);
  12820  a component list entry, which then names a game object as a
         component;
  1436   a Transform's child list, which then names a child of another parent;
  118    an object's element count, far past the object's bytes;
  1015   the Field's box collider, which no check of the level's own sees
         (the data folder's digest list refuses it in the player);
  120    the class of CameraRig's Transform in its component list: naming
         that fault follows the Transform's link to its game object on the
         loading thread, which once woke both early and left them live.
The first five are the offsets of the damaged-data tests (tests/app/
DamagedGameDataTests.cpp); on another level they still make damaged inputs.
"""

import os
import sys

OFFSETS = (12572, 12820, 1436, 118, 1015, 120)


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
