#!/usr/bin/env bash
# Drives the main window through maximise, full screen, Esc and title-bar
# double-clicks on a virtual X display, with and without a window manager,
# and checks after each step that the window has the geometry its state names
# (read with xwininfo).
#
#   scripts/window_states.sh [path/to/tonelift] [display-number]
#
# Needs Xvfb, xdotool, xwininfo and (for the second round) openbox.
set -u

app=${1:-build/bin/tonelift}
display=${2:-77}
screen_w=1600
screen_h=1000
failures=0

geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# Waits up to 3 s for the window to reach `want` ("x y w h").
expect_geometry() {
    local window=$1 want=$2 step=$3 got
    for _ in $(seq 30); do
        got=$(geometry "$window")
        [ "$got" = "$want" ] && { echo "  ok   $step: $got"; return 0; }
        sleep 0.1
    done
    echo "  FAIL $step: got $got, want $want"
    failures=$((failures + 1))
    return 1
}

run_round() {
    local wm=$1
    Xvfb ":$display" -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >/dev/null 2>&1 &
    local xvfb=$!
    export DISPLAY=":$display"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    local wm_pid=
    if [ "$wm" = openbox ]; then
        openbox >/dev/null 2>&1 &
        wm_pid=$!
        sleep 1
    fi
    "$app" >/dev/null 2>&1 &
    local app_pid=$!
    local window
    window=$(xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
    sleep 1
    echo "== $wm: window $window"
    local normal full="0 0 $screen_w $screen_h"
    normal=$(geometry "$window")
    echo "  normal geometry: $normal"

    local state=normal return_state=normal n=0
    want_for() { case $1 in normal) echo "$normal" ;; *) echo "$full" ;; esac; }
    act() {
        local action=$1
        local x y w h
        read -r x y w h <<<"$(geometry "$window")"
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        case $action in
        F11) xdotool key --window "$window" F11
            if [ "$state" = full ]; then state=$return_state; else return_state=$state; state=full; fi ;;
        Esc) xdotool key --window "$window" Escape
            [ "$state" = full ] && state=$return_state ;;
        double-click)
            xdotool mousemove --sync $((x + w / 2)) $((y + 14)) click --repeat 2 --delay 60 1
            case $state in normal) state=max ;; max) state=normal ;; full) state=max ;; esac ;;
        esac
        n=$((n + 1))
        expect_geometry "$window" "$(want_for "$state")" "$n $action -> $state"
        sleep 0.3
    }
    for action in F11 Esc double-click double-click F11 F11 double-click F11 Esc double-click \
        F11 Esc Esc double-click F11 F11 double-click F11 F11 double-click \
        F11 double-click double-click F11 Esc; do
        act "$action"
    done
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}

run_round none
run_round openbox
echo "failures: $failures"
[ "$failures" -eq 0 ]
