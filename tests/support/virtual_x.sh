# The virtual X server and window manager that the real-window check and the Create latency
# bench run the programs on. Source it, then:
#   virtual_x_begin   makes work (a fresh temporary folder) and pids (empty), and sets an EXIT
#                     trap that ends every process in pids and removes work
#   virtual_x_start   Xvfb on a free display, then openbox on it, both added to pids in this
#                     order, so the first process the caller adds is ${pids[2]}; exports DISPLAY
#                     and XDG_RUNTIME_DIR and unsets what would keep Qt off that display.
#                     Returns 1, leaving the server's messages in $work/xvfb.log, when Xvfb
#                     does not start within 5 s.
# shellcheck shell=bash

# A process that has ended already is no failure: under set -e one would stop the trap before
# the folder is removed, and turn the script's exit status into 1.
virtual_x_cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null
    rm -rf "$work"
}

virtual_x_begin() {
    work=$(mktemp -d)
    pids=()
    trap virtual_x_cleanup EXIT
}

virtual_x_start() {
    # -displayfd picks a free display number and tells it once the server is ready.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || return 1
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    export XDG_RUNTIME_DIR=$work
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY

    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
}
