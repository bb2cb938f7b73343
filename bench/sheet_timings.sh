#!/usr/bin/env bash
# Times grivane-convert on the largest sheet with hyperfine: 4096 x 4096 pixels cut into 65,536
# frames of 16 x 16 in each form, read back with --reverse, and guarded with --check.
# Usage: bench/sheet_timings.sh [BUILD_DIR]   (default build; needs hyperfine and python3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
convert=$build/src/cli/grivane-convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/noise_sheet.py "$work/sheet.png"

cd "$work"
sheet="--frames 16x16 -k graphlib-masked"
"$convert" $sheet -f asm -o sheet.asm sheet.png
hyperfine -N --warmup 1 --runs 10 --export-json sheet.json \
    "$convert $sheet -f bin -o out.bin sheet.png" \
    "$convert $sheet -f asm -o out.asm sheet.png" \
    "$convert $sheet -f c -o out.c sheet.png" \
    "$convert --frames 16x16 -k genlib -f bin -o out.bin sheet.png" \
    "$convert --check sheet.asm $sheet -f asm sheet.png" \
    "$convert --reverse -k graphlib-masked --columns 256 -o back.png sheet.asm"

# hyperfine's summary gives means; the README quotes medians.
python3 - sheet.json <<'PY'
import json, sys
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"{result['median']:7.2f} s  {result['command']}")
PY
