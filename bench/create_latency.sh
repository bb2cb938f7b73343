#!/usr/bin/env bash
# Times "Create!" (Graphlib ASM of a 240 x 128 picture) to the first change of the output
# window's pixels, with real X input on Xvfb and openbox, next to a bare Qt program that shows
# the same text in a plain text box when a button is released. Each round first shows another
# text (the C form), so the timed click always changes the window.
# Usage: bench/create_latency.sh [BUILD_DIR] [ROUNDS]   (default build, 31 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
rounds=${2:-31}
grivane=$build/src/app/grivane
convert=$build/src/cli/grivane-convert
bare=$build/bench/bare_text_window
first_change=$build/bench/first_change
for tool in Xvfb openbox xdotool xwininfo python3 "$grivane" "$bare" "$first_change"; do
    command -v "$tool" >/dev/null || { echo "create_latency: $tool is missing" >&2; exit 2; }
done

# shellcheck source=tests/support/virtual_x.sh
source tests/support/virtual_x.sh
virtual_x_begin

# The largest accepted picture in the four default greys, from a fixed seed.
python3 bench/four_grey_pngs.py "$work/largest.png" 240 128 1
"$convert" -f asm "$work/largest.png" >"$work/asm.txt"
"$convert" -f c "$work/largest.png" >"$work/c.txt"

if ! virtual_x_start; then
    echo "create_latency: Xvfb could not start:" >&2; cat "$work/xvfb.log" >&2
    exit 2
fi

window() {  # the id of the one mapped window titled exactly $1
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "create_latency: no window '$1'" >&2
    return 1
}
origin() {  # "X Y" of a window on the screen
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                            END {print x, y}'
}

"$grivane" "$work/largest.png" >"$work/grivane.log" 2>&1 &
pids+=($!)
main=$(window "Grivane")
output=$(window "Grivane output")
read -r mx my < <(origin "$main")
sleep 1
# Inside the main window: "Do ASM" and "Do C" in their panel at 272,56, "Create!" at 272,160.
echo "grivane: Create! (ASM, 240 x 128) to the output window's first change"
"$first_change" "$output" "$rounds" "$((mx + 318)),$((my + 138))" "$((mx + 316)),$((my + 168))" \
    "$((mx + 318)),$((my + 106))" -- "$((mx + 316)),$((my + 168))" | tail -n 1
kill "${pids[2]}" 2>/dev/null

"$bare" "$work/asm.txt" "$work/c.txt" >"$work/bare.log" 2>&1 &
pids+=($!)
box=$(window "bare text")
buttons=$(window "bare buttons")
read -r bx by < <(origin "$buttons")
sleep 1
echo "bare QPlainTextEdit: button released to the text box's first change"
"$first_change" "$box" "$rounds" "$((bx + 45)),$((by + 20))" -- "$((bx + 145)),$((by + 20))" |
    tail -n 1
