#!/usr/bin/env bash
# Instructions per pixel of every kind and form on the largest picture (240 x 128), counted
# by callgrind over 10 conversions, the first (untimed) one excluded:
#   bench/instructions_per_pixel.sh [BUILD_DIR [PATH [exact]]]
# PATH is default (the program's choice), scalar, sse2 or avx2; exact uses a picture with no
# unmatched pixels. Needs valgrind.
set -euo pipefail
build=${1:-build}
path=${2:-default}
picture=${3:-}
driver="$build/bench/conversion_count"
[ -x "$driver" ] || { echo "no $driver: build with GRIVANE_BENCHMARKS=ON" >&2; exit 1; }
repeats=10
pixels=$((240 * 128))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-9s %8s %8s %8s\n' kind bin asm c
for kind in genlib graphlib masked; do
    row=$kind
    for format in bin asm c; do
        valgrind --tool=callgrind --collect-atstart=no \
            --toggle-collect=grivane_measured_conversion \
            --callgrind-out-file="$out/$kind.$format" \
            "$driver" "$kind" "$format" "$path" "$repeats" $picture >/dev/null 2>&1
        ir=$(awk '/^(summary|totals):/ {print $2; exit}' "$out/$kind.$format")
        row="$row $(awk -v ir="$ir" -v n=$((repeats * pixels)) 'BEGIN {printf "%8.2f", ir / n}')"
    done
    printf '%-9s %8s %8s %8s\n' $row
done
