#!/usr/bin/env bash
# Times grivane-convert -d on batches, on disk and in memory, optionally against another build:
# 1000 four-grey PNGs of 32 x 32 and 100 of 240 x 128, made from fixed seeds.
# Usage: bench/batch_timings.sh [BUILD_DIR [OTHER_GRIVANE_CONVERT]]
#        (default build; needs hyperfine and python3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
tools=("$build/src/cli/grivane-convert")
[ -n "${2:-}" ] && tools+=("$(realpath "$2")")
# On disk beside the build, and in /dev/shm, to tell the conversion from the fsyncs.
disk=$(mktemp -d -p "$build")
memory=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$disk" "$memory"' EXIT

python3 - "$disk" <<'PY'
import os, random, struct, sys, zlib
GREYS = [(255, 255, 255), (192, 192, 192), (128, 128, 128), (0, 0, 0)]
def png(path, width, height, seed):
    rnd = random.Random(seed)
    rows = b"".join(b"\0" + bytes(c for _ in range(width) for c in rnd.choice(GREYS))
                    for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
work = sys.argv[1]
for folder, count, width, height in (("small", 1000, 32, 32), ("large", 100, 240, 128)):
    os.makedirs(f"{work}/{folder}")
    for i in range(count):
        png(f"{work}/{folder}/sprite{i:04}.png", width, height, 1000 * width + i)
PY

echo "cores: $(nproc)"
cd "$disk"
# Each case with every tool one after the other, so that the builds compare under one load.
commands=()
for set in small large; do
    for out in "$disk" "$memory"; do
        mkdir -p "$out/out-$set"
        for tool in "${tools[@]}"; do
            commands+=("$tool -f bin -d $out/out-$set $set/*.png")
        done
    done
done
hyperfine --warmup 2 --runs 20 --export-json batch.json "${commands[@]}"

# hyperfine's summary gives means; the README quotes medians.
python3 - batch.json <<'PY'
import json, sys
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"{result['median'] * 1000:9.1f} ms  {result['command']}")
PY
