#!/usr/bin/env python3
"""Four-grey PNGs from fixed seeds, for the timing scripts: each pixel one of the four default
greys, drawn by random.Random(seed).

  four_grey_pngs.py FILE WIDTH HEIGHT SEED
  four_grey_pngs.py --many FOLDER COUNT WIDTH HEIGHT FIRST_SEED   (FOLDER/spriteNNN.png)
"""
import os
import random
import struct
import sys
import zlib

GREYS = [(255, 255, 255), (192, 192, 192), (128, 128, 128), (0, 0, 0)]


def png(path, width, height, seed):
    rnd = random.Random(seed)
    rows = b"".join(b"\0" + bytes(c for _ in range(width) for c in rnd.choice(GREYS))
                    for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if sys.argv[1] == "--many":
    folder, count, width, height, first = sys.argv[2], *map(int, sys.argv[3:7])
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        png(f"{folder}/sprite{i:03}.png", width, height, first + i)
else:
    png(sys.argv[1], *map(int, sys.argv[2:5]))
