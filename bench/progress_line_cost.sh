#!/usr/bin/env bash
# What the progress line costs a run: grivane-convert against another build of it, off a
# terminal (standard error a pipe) and on a pseudo-terminal (script(1)), which is where the jobs
# get meters and the batch waits with a deadline. The builds take turns run by run, so that the
# other work on the machine weighs on both alike; each command's median of 60 runs is printed.
# Usage: bench/progress_line_cost.sh BUILD_DIR OTHER_GRIVANE_CONVERT
#        (needs python3 and script from bsdutils)
set -euo pipefail
cd "$(dirname "$0")/.."
tools=("$(realpath "$1")/src/cli/grivane-convert" "$(realpath "$2")")
work=$(mktemp -d)
memory=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$memory"' EXIT

# The batch figures' pictures, from the same fixed seeds (bench/batch_timings.sh).
python3 bench/four_grey_pngs.py --many "$work/small" 1000 32 32 32000
python3 bench/four_grey_pngs.py --many "$work/large" 100 240 128 240000

cd "$work"
commands=()
for shown in off on; do
    for run in "-d OUT small/*.png" "-d OUT large/*.png" "-o OUT/one.bin large/sprite000.png"; do
        for i in "${!tools[@]}"; do
            mkdir -p "$memory/$i"
            command="${tools[$i]} -f bin ${run//OUT/$memory/$i}"
            if [ "$shown" = on ]; then command="script -qc '$command' /dev/null"; fi
            commands+=("$command")
        done
    done
done
python3 - 60 "${commands[@]}" <<'PY'
import statistics, subprocess, sys, time
runs, commands = int(sys.argv[1]), sys.argv[2:]
times = [[] for _ in commands]
for round in range(runs + 3):  # the first three warm the caches
    for i, command in enumerate(commands):
        start = time.perf_counter()
        subprocess.run(command, shell=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
        if round >= 3:
            times[i].append(time.perf_counter() - start)
for command, taken in zip(commands, times):
    print(f"{statistics.median(taken) * 1000:8.2f} ms  {command}")
PY
