#!/usr/bin/env bash
# Starts the built grivane on a virtual X server with a window manager and checks, with real X
# input, that its windows sit where the window group puts them: at start, after "Open Palette",
# after "-" and after a restore, and the preview window that F5 shows. It starts with a picture
# given on the command line, opens another with Ctrl+O in the real file dialog, saves that one
# again twice (renamed over, in place) and sees it reloaded, sees the output window active
# again after its save dialog, and prints how long the process takes to end after "X" (a
# figure, not a check). Leaves screenshots in the artifact folder.
#   real_window_check.sh GRIVANE ARTIFACT_DIR
# Exits 77 (skipped) where no virtual X server can be started.
set -uo pipefail
grivane=$1
artifacts=$2
mkdir -p "$artifacts"

for tool in Xvfb openbox xdotool xwininfo xprop import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

# shellcheck source=tests/support/virtual_x.sh
source "$(dirname "$0")/../support/virtual_x.sh"
virtual_x_begin
if ! virtual_x_start; then
    echo "SKIPPED: Xvfb could not start:"; cat "$work/xvfb.log"
    exit 77
fi

# Two pictures of colours found nowhere else on the screen; the second is Dark Gray on its
# right half, for the preview.
convert -size 32x16 xc:'#123456' "$work/start.png"
convert -size 24x12 xc:'#654321' -fill '#808080' -draw 'rectangle 12,0 23,11' "$work/other.png"
"$grivane" "$work/start.png" >"$work/grivane.log" 2>&1 &
pids+=($!)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The program's window with exactly this title, once it exists. (Qt also keeps a 1 x 1 client
# leader window titled like the main window; it has no class of its own, so the class tells.)
window() {
    for _ in $(seq "${2:-100}"); do
        for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
            xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"grivane"' && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# "X Y WIDTH HEIGHT" of a window on the screen, or "unmapped".
geometry() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || { echo "gone"; return; }
    grep -q 'Map State: IsViewable' <<<"$info" || { echo "unmapped"; return; }
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
         /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}' <<<"$info"
}

expect() {  # NAME ID EXPECTED
    local actual
    for _ in $(seq 30); do
        actual=$(geometry "$2")
        [ "$actual" = "$3" ] && { echo "ok: $1 $actual"; return; }
        sleep 0.1
    done
    fail "$1 is '$actual', expected '$3'"
}

# The colour of one screen pixel as RRGGBB.
pixel() {  # X Y
    import -window root "$work/screen.png" 2>/dev/null &&
        convert "$work/screen.png" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr 'a-f' 'A-F'
}

expect_pixel() {  # NAME X Y RRGGBB
    local actual
    for _ in $(seq 30); do
        actual=$(pixel "$2" "$3")
        [ "$actual" = "$4" ] && { echo "ok: $1 $actual"; return; }
        sleep 0.1
    done
    fail "$1 is '$actual', expected '$4'"
}

click() {  # X Y on the screen
    xdotool mousemove --sync "$1" "$2" click 1
    sleep 0.3
}

main=$(window "Grivane") || { echo "FAIL: the main window never appeared"; cat "$work/grivane.log"; exit 1; }
title=$(window "Grivane title bar") || fail "no title bar window"
output=$(window "Grivane output") || fail "no output window"

# The group in pixels: main window at 79,162 (1185,2430 twips) and 465 x 233; the title bar
# 24 pixels above it; the output window level with the title bar, 7 pixels right of the main
# window; the palette window 7 pixels below the main window.
expect "main window" "$main" "79 162 465 233"
expect "title bar" "$title" "79 138 465 17"
expect "output window" "$output" "551 138 281 257"
# Qt makes a window's X window when it is first shown, so the hidden palette has none yet.
palette=$(window "Grivane palette" 1) && expect "palette window (hidden at start)" "$palette" "unmapped"

# The picture given at start fills the picture box from its top left corner, 96,203 on the
# screen (the frame Picture10 at 8,32 in the main window, its border, Picture1 at 8,8); the
# box shrinks to the picture, so the frame's own colour shows right of it.
expect_pixel "the picture given at start" 100 207 123456
expect_pixel "the frame right of the picture" $((96 + 40)) 207 8080FF

# "Open Palette" (Label4 at 368,160, 89 x 17 inside the main window).
click $((79 + 368 + 44)) $((162 + 160 + 8))
palette=$(window "Grivane palette") || fail "no palette window after Open Palette"
expect "palette window after Open Palette" "$palette" "79 402 465 73"

import -window root "$artifacts/real_window_group.png" 2>/dev/null || true

# "-" (Label3 at 432,0, 17 x 17 on the title bar).
click $((79 + 432 + 8)) $((138 + 8))
sleep 0.5
xprop -id "$main" WM_STATE | grep -q 'Iconic' || fail "the main window is not minimised after '-'"
expect "output window after -" "$output" "unmapped"
expect "palette window after -" "$palette" "unmapped"
title_after=$(window "Grivane title bar" 1)
[ -n "$title_after" ] && [ "$(geometry "$title_after")" != "unmapped" ] && fail "the title bar is still shown after '-'"

# Restore, as a task bar would.
xdotool windowactivate "$main" 2>/dev/null || xdotool windowmap "$main"
sleep 0.8
title=$(window "Grivane title bar") || fail "no title bar after the restore"
expect "main window after restore" "$main" "79 162 465 233"
expect "title bar after restore" "$title" "79 138 465 17"
expect "output window after restore" "$output" "551 138 281 257"
expect "palette window after restore" "$palette" "79 402 465 73"

import -window root "$artifacts/real_window_restored.png" 2>/dev/null || true

# Ctrl+O on the main window, answered in the real file dialog: the name typed, Return (again
# while a completion popup takes it) until the dialog closes.
xdotool windowactivate --sync "$main" 2>/dev/null
sleep 0.3
xdotool key ctrl+o
if dialog=$(window "Open" 50); then
    sleep 0.5
    xdotool type --delay 10 "$work/other.png"
    for _ in $(seq 5); do
        xdotool key Return
        sleep 0.5
        [ "$(geometry "$dialog")" = "gone" ] || [ "$(geometry "$dialog")" = "unmapped" ] && break
    done
    expect_pixel "the picture opened with Ctrl+O" 100 207 654321
    expect_pixel "the frame where the first picture was" $((96 + 28)) 207 8080FF
    import -window root "$artifacts/real_window_ctrl_o.png" 2>/dev/null || true
else
    fail "Ctrl+O showed no file dialog"
fi

# F5, a real key press: the preview window 7 pixels under the output window, at its left edge,
# the 24 x 12 sprite zoomed to fit 480 x 256 from 8,8 inside it, 20 x 20 a pixel: the colour in
# no palette slot in red, Dark Gray as 555555, nothing right of the sprite's 480 screen pixels.
xdotool windowactivate --sync "$main" 2>/dev/null
xdotool key F5
preview=$(window "Grivane preview") || fail "no preview window after F5"
expect "preview window after F5" "$preview" "551 402 496 300"
expect_pixel "the stray colour in the preview" $((551 + 8)) $((402 + 8)) FF0000
expect_pixel "the stray colour's last screen pixel" $((551 + 8 + 20 * 12 - 1)) $((402 + 8 + 239)) FF0000
expect_pixel "Dark Gray in the preview" $((551 + 8 + 20 * 12)) $((402 + 8)) 555555
expect_pixel "the preview right of the sprite" $((551 + 8 + 480)) $((402 + 8)) C0C0FF
expect_pixel "the preview under the sprite" $((551 + 8)) $((402 + 8 + 240)) C0C0FF
import -window root "$artifacts/real_window_preview.png" 2>/dev/null || true
xdotool key F5
expect "preview window after a second F5" "$preview" "unmapped"

# Saved again as paint programs save, a new file beside the old one renamed over it, and then
# overwritten in place: each time the picture box shows the new picture. How long the rename
# takes to reach the screen is printed (a figure, not a check; the screenshots that look for
# the pixel add their own time).
convert -size 24x12 xc:'#0A0B0C' "$work/other.new.png"
started=$(date +%s%N)
mv "$work/other.new.png" "$work/other.png"
expect_pixel "the picture after a save renamed over it" 100 207 0A0B0C
ended=$(date +%s%N)
echo "figure: the saved picture was on the screen $(((ended - started) / 1000000)) ms after the rename"
convert -size 24x12 xc:'#0C0B0A' "$work/other.png"
expect_pixel "the picture after a save in place" 100 207 0C0B0A
import -window root "$artifacts/real_window_reload.png" 2>/dev/null || true

# Ctrl+S in the output window, the save dialog cancelled with Escape: the output window is the
# active one again, so a second Ctrl+S opens the dialog again.
click $((551 + 140)) $((138 + 100))
active_after() {  # what is active once the window manager has settled
    for _ in $(seq 20); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && break
        sleep 0.1
    done
    xdotool getactivewindow 2>/dev/null
}
[ "$(active_after "$output")" = "$output" ] || fail "a click did not activate the output window"
for round in first second; do
    xdotool key ctrl+s
    if save_dialog=$(window "Save As" 30); then
        xdotool key Escape
        for _ in $(seq 20); do [ "$(geometry "$save_dialog")" = "gone" ] && break; sleep 0.1; done
        [ "$(active_after "$output")" = "$output" ] &&
            echo "ok: the output window active after the $round save dialog" ||
            fail "after the $round save dialog '$(xprop -id "$(xdotool getactivewindow)" WM_NAME 2>/dev/null)' is active"
    else
        fail "the $round Ctrl+S in the output window showed no save dialog"
    fi
done

# "X" (Label1 at 448,2 on the title bar) ends the program; how long it takes is printed.
grivane_pid=${pids[2]}
xdotool mousemove --sync $((79 + 448 + 8)) $((138 + 2 + 8))
started=$(date +%s%N)
xdotool click 1
for _ in $(seq 300); do kill -0 "$grivane_pid" 2>/dev/null || break; sleep 0.01; done
ended=$(date +%s%N)
if kill -0 "$grivane_pid" 2>/dev/null; then
    fail "grivane still runs 3 s after 'X'"
else
    echo "figure: the process ended $(((ended - started) / 1000000)) ms after the click on 'X'"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; screenshots in $artifacts"; cat "$work/grivane.log"
    exit 1
fi
echo "all real-window checks passed; screenshots in $artifacts"
