#!/usr/bin/env python3
"""Writes the benchmarks' 4096x4096 sheet: the four default greys and one colour of no slot, in
noise from a fixed seed, as an 8-bit RGB PNG. Usage: bench/noise_sheet.py OUT.png"""
import random, struct, sys, zlib
COLOURS = [bytes(c) for c in ((255, 255, 255), (192, 192, 192), (128, 128, 128), (0, 0, 0), (1, 2, 3))]
size = 4096
noise = random.Random(15).randbytes(size * size)
rows = b"".join(b"\0" + b"".join(COLOURS[b % 5] for b in noise[y * size:(y + 1) * size])
                for y in range(size))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
