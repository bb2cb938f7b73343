#!/usr/bin/env bash
# Times grivane-convert against bench/qt_load_baseline with hyperfine: one conversion of the
# largest picture, then 100 pictures in one process against 100 processes.
# Usage: bench/cli_timings.sh [BUILD_DIR]   (default build; needs hyperfine and python3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
convert=$build/src/cli/grivane-convert
baseline=$build/bench/qt_load_baseline
work=$(mktemp -d)
# The same batch into memory, to tell the conversion from the disk's fsync and rename.
memory=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$memory"' EXIT
mkdir -p "$work/pictures" "$work/out"

# Four-grey PNGs from fixed seeds: the largest accepted picture and 100 sprites of 32 x 32.
python3 bench/four_grey_pngs.py "$work/largest.png" 240 128 1
python3 bench/four_grey_pngs.py --many "$work/pictures" 100 32 32 100

cd "$work"
hyperfine -N --warmup 20 --runs 300 --export-json single.json \
    "$baseline largest.png" \
    "$convert -f bin -o out/largest.bin largest.png" \
    "$convert -f asm -o out/largest.asm largest.png" \
    "$convert -f bin largest.png"
hyperfine --warmup 3 --runs 30 --export-json batch.json \
    "$baseline pictures/*.png" \
    "$convert -f bin -d out pictures/*.png" \
    "$convert -f bin -d $memory pictures/*.png" \
    "for f in pictures/*.png; do $baseline \$f; done" \
    "for f in pictures/*.png; do n=\${f##*/}; $convert -f bin -o out/\${n%.png}.bin \$f; done"

# hyperfine's summary gives means; the README quotes medians.
python3 - single.json batch.json <<'PY'
import json, sys
for name in sys.argv[1:]:
    for result in json.load(open(name))["results"]:
        print(f"{result['median'] * 1000:9.1f} ms  {result['command']}")
PY
