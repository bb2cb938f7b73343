#!/usr/bin/env python3
"""Peak memory and CPU time of the picture loader for each bad file of docs/fault-tables.md.

Builds each file (a good 240 x 128 PNG first, as the yardstick), reads it in a process of its
own with the loader as grivane-convert runs it (build/src/cli/load_probe, or the program given
with --program, which gets the file as its last argument), and prints what the process said,
its peak resident memory and its CPU time, measured by GNU time (Debian's package time).
Figures, not assertions.

    bench/bad_files.py [BUILD_DIR] [--program 'build/src/cli/grivane-convert -f bin -o /dev/null']
"""
import argparse
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import threading
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, idat, extra=b""):
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    return b"\x89PNG\r\n\x1a\n" + header + extra + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def good_png(width=240, height=128):
    rows = b"".join(b"\0" + bytes((x * 7 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))
    return png(width, height, zlib.compress(rows, 9))


def bomb(inflated):
    """A zlib stream of `inflated` zero bytes, made a megabyte at a time."""
    squeeze = zlib.compressobj(9)
    zeros = bytes(1 << 20)
    out = [squeeze.compress(zeros) for _ in range(inflated >> 20)]
    return b"".join(out) + squeeze.flush()


def trailing_bomb(width, height):
    """A 16-bit RGBA PNG whose rows are zeros and whose zlib stream goes on after the last row
    with zeros, as far as the loader's bound on the compressed data allows: a megabyte of zeros
    flushed fully compresses to the same bytes every time, so the piece is made once."""
    raw = height * (1 + width * 8)
    bound = raw + raw // 1024 + 5 * (raw // 65535 + 1) + 1024
    squeeze = zlib.compressobj(9)
    head = squeeze.compress(bytes(raw)) + squeeze.flush(zlib.Z_FULL_FLUSH)
    piece = squeeze.compress(bytes(1 << 20)) + squeeze.flush(zlib.Z_FULL_FLUSH)
    pieces = (bound - len(head) - 16) // len(piece)
    zeros = raw + pieces * (1 << 20)
    # A final empty block of fixed codes, then the Adler-32 of that many zeros.
    stream = head + piece * pieces + b"\x03\x00" + struct.pack(">I", (zeros % 65521) << 16 | 1)
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 6, 0, 0, 0))
    return b"\x89PNG\r\n\x1a\n" + header + chunk(b"IDAT", stream) + chunk(b"IEND", b"")


def gif(width, height, cut=None):
    """A 4-colour GIF whose LZW stream clears every two pixels (3-bit codes)."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF1, 0, 0)
    out += bytes([255, 255, 255, 192, 192, 192, 128, 128, 128, 0, 0, 0])
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02"
    codes = []
    for i in range(width * height):
        if i % 2 == 0:
            codes.append(4)
        codes.append(i % 4)
    codes.append(5)
    bits = 0
    count = 0
    data = bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits)
    for at in range(0, len(data), 255):
        block = data[at:at + 255]
        out += bytes([len(block)]) + bytes(block)
    out += b"\0;"
    return out[:len(out) // 2] if cut else out


def bmp(width, height, bits, pixels, palette=b"", top_down=False):
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                       len(pixels), 2835, 2835, len(palette) // 4, 0)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def palette_index_bmp():
    palette = b"".join(bytes([i * 16, i * 16, i * 16, 0]) for i in range(16))
    rows = bytearray()
    for y in range(20):
        rows += bytes((x * 13 + y) % 16 for x in range(40))
    rows[-1] = 200  # past the 16 colours
    return bmp(40, 20, 8, bytes(rows), palette)


def jpeg(work):
    """A 240 x 128 JPEG from ImageMagick, which the project's setup installs."""
    path = os.path.join(work, "source.jpg")
    subprocess.run(["convert", "-size", "240x128", "gradient:white-black", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def tga(width, height):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20) + \
        bytes([128, 128, 128]) * (width * height)


def measure(command, stdin=None, feed=None):
    """Runs the command under GNU time, which starts it from a small process of its own (a child
    forked from this script would count the script's memory as its own); returns the command's
    last line of output, its peak RSS in MB and its CPU seconds."""
    with tempfile.NamedTemporaryFile("r") as report:
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M %U %S", "-o", report.name] + command,
                                   stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if feed:
            threading.Thread(target=feed, daemon=True).start()
        output = process.stdout.read().decode(errors="replace").strip().splitlines()
        # GNU time counts CPU in hundredths; the rusage of the time process, which includes the
        # command it waited for, has microseconds.
        _, _, usage = os.wait4(process.pid, 0)
        peak = report.read().split()[-3]
    return (output[-1] if output else ""), int(peak) / 1024, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--program", help="the reading command; the file is added last")
    args = parser.parse_args()
    program = shlex.split(args.program) if args.program else \
        [os.path.join(args.build, "src", "cli", "load_probe")]

    work = tempfile.mkdtemp()
    source_jpeg = jpeg(work)
    text = chunk(b"tEXt", b"Comment\0" + b"x" * (256 << 20))
    files = [
        ("good 240 x 128 PNG (the yardstick)", "good.png", good_png()),
        ("PNG with a 256 MB text chunk", "text.png", png(40, 20, zlib.compress(bytes(40 * 20 * 3 + 20)), text)),
        ("in-limit bomb: 240 x 128, 1 MB of data inflating to 1 GB", "bomb.png", png(240, 128, bomb(1 << 30))),
        ("240 x 128 16-bit RGBA, data going on after the last row (247 KB inflating to 250 MB)",
         "trailing.png", trailing_bomb(240, 128)),
        ("damaged JPEG (FF D8)", "damaged.jpg", b"\xff\xd8"),
        ("JPEG cut in half", "cut.jpg", source_jpeg[:len(source_jpeg) // 2]),
        ("GIF cut in half", "cut.gif", gif(40, 20, cut=True)),
        ("8-bit BMP, indices past its palette", "indices.bmp", palette_index_bmp()),
        ("top-down BMP, 40 x 20", "top-down.bmp", bmp(40, 20, 24, bytes(120 * 20), top_down=True)),
        ("top-down BMP header, 16000 x 16000", "huge-top-down.bmp", bmp(16000, 16000, 24, b"", top_down=True)),
        ("TGA, 32 x 16", "picture.tga", tga(32, 16)),
    ]
    rows = []
    for label, name, data in files:
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        rows.append((label, *measure(program + [path])))
        os.remove(path)

    # The same as sheets, read within the sheets' limit, when the reader is the loader's probe.
    if not args.program:
        for side in (256, 1024):
            path = os.path.join(work, "sheet.png")
            with open(path, "wb") as f:
                f.write(trailing_bomb(side, side))
            label = f"{side} x {side} sheet, data going on after the last row ({os.path.getsize(path) >> 10} KB)"
            rows.append((label, *measure(program + ["--sheet", path])))
            os.remove(path)

    good = good_png(40, 20)
    fifo = os.path.join(work, "fifo.png")
    os.mkfifo(fifo)

    def fill_fifo():
        with open(fifo, "wb") as f:
            f.write(good)
    rows.append(("FIFO holding a 40 x 20 PNG", *measure(program + [fifo], feed=fill_fifo)))
    for label, name in (("pipe as standard input ('-')", "-"), ("pipe as /dev/stdin", "/dev/stdin")):
        reader, writer = os.pipe()

        def fill_pipe(writer=writer):
            os.write(writer, good)
            os.close(writer)
        rows.append((label, *measure(program + [name], stdin=reader, feed=fill_pipe)))
        os.close(reader)

    width = max(len(row[0]) for row in rows)
    print(f"{'file':<{width}}  {'peak MB':>8}  {'CPU ms':>6}  what the reader said")
    for label, said, peak, cpu in rows:
        print(f"{label:<{width}}  {peak:8.1f}  {cpu * 1000:6.1f}  {said.split(': ', 1)[-1]}")
    os.remove(fifo)
    os.remove(os.path.join(work, "source.jpg"))
    os.rmdir(work)


if __name__ == "__main__":
    sys.exit(main())
