#!/usr/bin/env bash
# Pictures of the window on a high-density screen, for docs/: the window at
# QT_SCALE_FACTOR 2 and 1.5 on a virtual X display whose size in points is
# 1600 x 1000, with a photo open and its looks drawn, grabbed at device pixels.
#
#   scripts/hidpi_screenshots.sh [path/to/tonelift] [photo] [out-folder]
#
# Needs Xvfb, xdotool, xwininfo and ImageMagick's import.
set -eu

app=$(realpath "${1:-build/bin/tonelift}")
photo=$(realpath "${2:-$(dirname "$0")/../testdata/home.jpg}")
out=${3:-docs}
scratch=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$scratch"' EXIT

shoot() {
    local scale=$1 display=$2 width=$3 height=$4
    Xvfb ":$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    mkdir -p "$scratch/$scale/config" "$scratch/$scale/data"
    DISPLAY=":$display" QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME="$scratch/$scale/config" \
        XDG_DATA_HOME="$scratch/$scale/data" "$app" "$photo" >/dev/null 2>&1 &
    local app_pid=$!
    local window
    window=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
    # The first result and the looks' thumbnails.
    sleep 6
    local geometry
    geometry=$(DISPLAY=":$display" xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4}
        /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
    DISPLAY=":$display" import -window root -crop "$geometry" +repage "$out/hidpi-scale-$scale.png"
    kill "$app_pid"
    echo "$out/hidpi-scale-$scale.png: $geometry"
}

shoot 2 85 3200 2000
shoot 1.5 86 2400 1500
