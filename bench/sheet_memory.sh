#!/usr/bin/env bash
# Peak memory, minor page faults and time of the sheet path against its decode: the 4096 x 4096
# sheet of bench/sheet_timings.sh to BIN, ASM, C and the header, with --dedupe and with
# --mirror, a layered file of 4,096 linked frames of 240 x 128, and a one-colour 4096 x 4096 PNG
# cut into 1 x 1 frames (refused by the sheet bound). Peak memory is the median of 3 runs.
# Usage: bench/sheet_memory.sh [BUILD_DIR] [EARLIER/grivane-convert]   (needs hyperfine, python3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
earlier=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/noise_sheet.py "$work/sheet.png"
/usr/bin/python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
def png(path, size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
png(f"{work}/one.png", 4096, (b"\0" + b"\0" * 3 * 4096) * 4096)
# A layered file: one layer, frame 0 a compressed cel of grey stripes, every later frame a cel
# linked to it.
w, h, n = 240, 128, 4096
greys = [b"\xff\xff\xff\xff", b"\xc0\xc0\xc0\xff", b"\x80\x80\x80\xff", b"\x00\x00\x00\xff"]
pixels = b"".join(greys[(x + y) % 4] for y in range(h) for x in range(w))
def chunk(kind, data): return struct.pack("<IH", len(data) + 6, kind) + data
layer = chunk(0x2004, struct.pack("<HHHHHHBBBB", 1, 0, 0, 0, 0, 0, 255, 0, 0, 0) + struct.pack("<H", 6) + b"ground")
def cel(kind, body): return chunk(0x2005, struct.pack("<HhhBHh5x", 0, 0, 0, 255, kind, 0) + body)
first = cel(2, struct.pack("<HH", w, h) + zlib.compress(pixels, 9))
linked = cel(1, struct.pack("<H", 0))
frames = b""
for k in range(n):
    chunks = [layer, first] if k == 0 else [linked]
    body = b"".join(chunks)
    frames += struct.pack("<IHHH2xI", len(body) + 16, 0xF1FA, len(chunks), 100, len(chunks)) + body
header = struct.pack("<IHHHHHIH8xB3xHBB", 128 + len(frames), 0xA5E0, n, w, h, 32, 1, 100, 0, 0, 1, 1)
with open(f"{work}/linked.aseprite", "wb") as f:
    f.write(header + b"\0" * (128 - len(header)) + frames)
# The same with a tag of 16 frames, 2000 to 2015, in frame 0.
name = b"step"
tags = chunk(0x2018, struct.pack("<H8x", 1) + struct.pack("<HHBH6x3xx", 2000, 2015, 0, 0)
             + struct.pack("<H", len(name)) + name)
frames = b""
for k in range(n):
    chunks = [layer, tags, first] if k == 0 else [linked]
    body = b"".join(chunks)
    frames += struct.pack("<IHHH2xI", len(body) + 16, 0xF1FA, len(chunks), 100, len(chunks)) + body
with open(f"{work}/tagged.aseprite", "wb") as f:
    f.write(header + b"\0" * (128 - len(header)) + frames)
PY

cd "$work"
sheet="CONVERT --frames 16x16 -k graphlib-masked"
runs=("$build/bench/png_floor sheet.png"
      "$sheet -f bin -o out.bin sheet.png"
      "$sheet -f asm -o out.asm sheet.png"
      "$sheet -f c -o out.c sheet.png"
      "$sheet -f h -o out.h sheet.png"
      "$sheet --dedupe -f asm -o out.asm sheet.png"
      "$sheet --mirror -f asm -o out.asm sheet.png"
      "CONVERT -k graphlib -f bin -o out.bin linked.aseprite"
      "CONVERT -k graphlib -f bin --tag step -o out.bin tagged.aseprite"
      "CONVERT --frames 1x1 -f bin -o one.bin one.png")
for convert in "$build/src/cli/grivane-convert" ${earlier:+"$earlier"}; do
    for run in "${runs[@]}"; do
        command=${run//CONVERT/$convert}
        [[ $run == *png_floor* && $convert != "$build/src/cli/grivane-convert" ]] && continue
        for _ in 1 2 3; do
            /usr/bin/time -f "%M %R %x" $command >/dev/null 2>time.txt || true
            tail -1 time.txt
        done | sort -n | sed -n 2p | {
            read -r peak faults status
            echo "$peak KB peak, $faults minor faults, exit $status: $command"
        }
    done
done
commands=()
# Timed without the 1 x 1 frames, which took seconds before the bound.
for run in "${runs[@]:0:9}"; do
    commands+=("${run//CONVERT/$build/src/cli/grivane-convert}")
    [[ -n $earlier && $run != *png_floor* ]] && commands+=("${run//CONVERT/$earlier}")
done
hyperfine -N --warmup 1 --runs 9 --export-json times.json "${commands[@]}" >/dev/null
/usr/bin/python3 - times.json <<'PY'
import json, sys
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"{result['median'] * 1000:8.1f} ms  {result['command']}")
PY
