#!/usr/bin/env bash
# The speed figures of docs/performance.md ("Against the floors"), each measured against its
# floor in the same run, medians throughout:
#   one 240 x 128 PNG to standard output against bench/png_floor (hyperfine -N, and perf stat
#   -r 200 for CPU time and page faults where perf can count);
#   1000 pictures of 32 x 32 with -d into /dev/shm against bench/batch_floor, on every CPU of the
#   affinity mask and on one (taskset), with the speed-up of each;
#   the 4096 x 4096 sheet to BIN, and --reverse of its ASM, against decoding it (png_floor).
# An earlier build's grivane-convert may be timed beside this one's in the same rounds.
# Usage: bench/speed_figures.sh [BUILD_DIR [EARLIER_GRIVANE_CONVERT]]
#        (needs hyperfine and python3; perf optional; run it on a machine as quiet as can be)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
earlier=${2:+$(realpath "$2")}
convert=$build/src/cli/grivane-convert
work=$(mktemp -d)
memory=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$memory"' EXIT

python3 bench/four_grey_pngs.py "$work/largest.png" 240 128 1
python3 bench/four_grey_pngs.py --many "$work/small" 1000 32 32 32000
python3 bench/noise_sheet.py "$work/sheet.png"

# Only descriptors 0 to 2 open, as a terminal leaves them (see bench/batch_timings.sh).
for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    if [ "$fd" -gt 2 ] && [ "$fd" != 255 ]; then eval "exec $fd>&-"; fi
done
cd "$work"
cpus=$(nproc)
echo "CPUs in the affinity mask: $cpus; load: $(cut -d' ' -f1-3 /proc/loadavg)"
sheet="--frames 16x16 -k graphlib-masked"
"$convert" $sheet -f asm -o sheet.asm sheet.png
mkdir -p "$memory/floor" "$memory/tool" "$memory/earlier"

# One CPU: the first of the mask, for the floor and for each build (an earlier one may have no -j).
first=$(python3 -c 'import os; print(min(os.sched_getaffinity(0)))')
tools=("$convert")
[ -n "$earlier" ] && tools+=("$earlier")
one=("$build/bench/png_floor largest.png")
batch=("$build/bench/batch_floor $memory/floor small/*.png"
       "taskset -c $first $build/bench/batch_floor $memory/floor small/*.png")
for tool in "${tools[@]}"; do
    out=$memory/tool
    [ "$tool" = "$convert" ] || out=$memory/earlier
    one+=("$tool -f bin largest.png")
    batch+=("$tool -f bin -d $out small/*.png" "taskset -c $first $tool -f bin -d $out small/*.png")
done
# One picture in 10 rounds of 30 runs each, the order reversed every other round, so that the
# floor and the tool meet the same load; the median of all 300 runs of each.
for round in 0 1 2 3 4 5 6 7 8 9; do
    order=("${one[@]}")
    if [ $((round % 2)) = 1 ]; then
        order=()
        for ((i = ${#one[@]} - 1; i >= 0; i--)); do order+=("${one[i]}"); done
    fi
    hyperfine -N --warmup 5 --runs 30 --export-json "one-$round.json" "${order[@]}" >/dev/null
done
python3 - one-*.json <<'PY' >one.json
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
print(json.dumps({"results": [{"command": c, "median": statistics.median(t)}
                              for c, t in times.items()]}))
PY
hyperfine --warmup 3 --runs 30 --export-json batch.json "${batch[@]}" >/dev/null
hyperfine -N --warmup 1 --runs 5 --export-json sheet.json \
    "$build/bench/png_floor sheet.png" \
    "$convert $sheet -f bin -o out.bin sheet.png" \
    "$convert --reverse -k graphlib-masked --columns 256 -o back.png sheet.asm" >/dev/null

perf_counts=""
if command -v perf >/dev/null && perf stat -r 1 true >/dev/null 2>&1; then
    for command in "${one[@]}"; do
        # shellcheck disable=SC2086
        perf stat -r 200 -x, -e task-clock,page-faults $command 2>>perf.csv >/dev/null
        echo "end,$command" >>perf.csv
    done
    perf_counts=perf.csv
fi

python3 - one.json batch.json sheet.json "$perf_counts" <<'PY'
import json, sys
def medians(path):
    return [(r["command"], r["median"] * 1000) for r in json.load(open(path))["results"]]
one, batch, sheet = (medians(p) for p in sys.argv[1:4])
def row(what, ms, floor):
    print(f"| {what} | {ms:.2f} ms | {floor:.2f} ms | {ms / floor:.2f}x |")
print("| What | Grivane | Floor | Ratio |\n|---|---|---|---|")
def build(command):
    return "/".join(command.split(" -f")[0].split("/src/cli/")[0].split("/")[-2:])
for command, ms in one[1:]:
    row(f"one 240 x 128 PNG to stdout ({build(command)})", ms, one[0][1])
floor_all, floor_one = batch[0][1], batch[1][1]
print(f"| batch floor speed-up, all CPUs against one | {floor_one / floor_all:.2f}x | | |")
for i in range(2, len(batch), 2):
    (command, all_ms), (_, one_ms) = batch[i], batch[i + 1]
    name = build(command)
    row(f"1000 x 32 x 32, -d /dev/shm, all CPUs ({name})", all_ms, floor_all)
    row(f"the same on one CPU ({name})", one_ms, floor_one)
    speed_up = one_ms / all_ms
    print(f"| speed-up, all CPUs against one ({name}) | {speed_up:.2f}x | {floor_one / floor_all:.2f}x "
          f"| {speed_up / (floor_one / floor_all) * 100:.0f} % of the floor's |")
row("4096 x 4096 sheet, 16 x 16 frames, to BIN", sheet[1][1], sheet[0][1])
row("--reverse of that sheet's ASM", sheet[2][1], sheet[0][1])
if len(sys.argv) > 4 and sys.argv[4]:
    print("\nperf stat -r 200 (CPU time, page faults):")
    counts = {}
    for line in open(sys.argv[4]):
        fields = line.strip().split(",")
        if fields[0] == "end":
            print(f"  {fields[1]}: {counts.get('task-clock', 0):.2f} ms CPU, "
                  f"{counts.get('page-faults', 0):.0f} faults")
            counts = {}
        elif len(fields) > 2 and fields[0]:
            counts[fields[2].split(":")[0]] = float(fields[0])
PY
