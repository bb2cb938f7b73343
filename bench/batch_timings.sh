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

# 1000 four-grey PNGs of 32 x 32 and 100 of 240 x 128 from fixed seeds.
python3 bench/four_grey_pngs.py --many "$disk/small" 1000 32 32 32000
python3 bench/four_grey_pngs.py --many "$disk/large" 100 240 128 240000

echo "cores: $(nproc)"
# Only descriptors 0 to 2 open, as a terminal leaves them: one inherited above them gives each
# run a large descriptor table from the start, which hid what growing it cost a batch.
for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    if [ "$fd" -gt 2 ] && [ "$fd" != 255 ]; then eval "exec $fd>&-"; fi
done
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
