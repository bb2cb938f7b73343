#!/usr/bin/env bash
# Times one 240 x 128 PNG to standard output: the bare libpng floor (bench/png_floor), the
# loader alone in a process (load_probe), and grivane-convert, this build's and, when a second
# build folder is given, an earlier one's, side by side in interleaved rounds; then 100
# pictures in 100 processes and in one -d run. Prints medians and the peak memory of each
# single run (GNU time).
# Usage: bench/loader_timings.sh [BUILD_DIR] [EARLIER_BUILD_DIR]   (needs hyperfine, python3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
earlier=${2:+$(realpath "$2")}
work=$(mktemp -d)
memory=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$memory"' EXIT
mkdir -p "$work/pictures"

# Four-grey PNGs from fixed seeds, as bench/cli_timings.sh makes them.
python3 bench/four_grey_pngs.py "$work/largest.png" 240 128 1
python3 bench/four_grey_pngs.py --many "$work/pictures" 100 32 32 100

cd "$work"
single=("$build/bench/png_floor largest.png" "$build/src/cli/load_probe largest.png"
        "$build/src/cli/grivane-convert -f bin largest.png")
many=("for f in pictures/*.png; do $build/src/cli/grivane-convert -f bin \$f >/dev/null; done"
      "$build/src/cli/grivane-convert -f bin -d $memory/after pictures/*.png")
if [ -n "$earlier" ]; then
    single+=("$earlier/src/cli/grivane-convert -f bin largest.png")
    many+=("for f in pictures/*.png; do $earlier/src/cli/grivane-convert -f bin \$f >/dev/null; done"
           "$earlier/src/cli/grivane-convert -f bin -d $memory/before pictures/*.png")
fi
mkdir -p "$memory/after" "$memory/before"
# The single runs in 10 rounds of 30, the order reversed every other round, so that a change in
# the machine's load falls on every command alike; the times of all rounds are pooled.
for round in 0 1 2 3 4 5 6 7 8 9; do
    order=("${single[@]}")
    if [ $((round % 2)) = 1 ]; then
        order=()
        for ((i = ${#single[@]} - 1; i >= 0; i--)); do order+=("${single[i]}"); done
    fi
    hyperfine -N --warmup 5 --runs 30 --export-json "round$round.json" "${order[@]}" >/dev/null
done
python3 - single.json round*.json <<'PY'
import json, sys
pooled = {}
for name in sys.argv[2:]:
    for result in json.load(open(name))["results"]:
        pooled.setdefault(result["command"], []).extend(result["times"])
json.dump({"results": [{"command": c, "times": t} for c, t in pooled.items()]},
          open(sys.argv[1], "w"))
PY
hyperfine --warmup 3 --runs 20 --export-json many.json "${many[@]}" >/dev/null

for command in "${single[@]}"; do
    peaks=()
    for _ in 1 2 3 4 5; do
        # shellcheck disable=SC2086
        /usr/bin/time -f %M -o peak.txt $command >/dev/null
        peaks+=("$(cat peak.txt)")
    done
    printf '%s\n' "${peaks[@]}" | sort -n | sed -n 3p >>peaks.txt
done

python3 - single.json many.json peaks.txt "$build" "${earlier:-none}" "$memory" <<'PY'
import json, statistics, sys
single = json.load(open(sys.argv[1]))["results"]
many = json.load(open(sys.argv[2]))["results"]
peaks = [int(line) for line in open(sys.argv[3])]
build, earlier, memory = sys.argv[4:7]
def label(command):
    return (command.replace(build + "/", "").replace(earlier + "/", "earlier: ")
            .replace(memory, "/dev/shm/..."))
floor = statistics.median(single[0]["times"])
print(f"{'command':<72} {'median':>10} {'x floor':>8} {'peak':>8}")
for result, peak in zip(single, peaks):
    median = statistics.median(result["times"])
    print(f"{label(result['command']):<72} {median * 1000:7.2f} ms {median / floor:7.2f}x "
          f"{peak / 1024:5.1f} MB")
for result in many:
    median = statistics.median(result["times"])
    print(f"{label(result['command']):<72} {median * 1000:7.1f} ms")
PY
