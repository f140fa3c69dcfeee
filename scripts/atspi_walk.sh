#!/usr/bin/env bash
# Starts the window on a virtual X display with a session bus of its own,
# opens a photo and walks the window's accessible tree through AT-SPI (the
# interface screen readers use), checking that every control of the panel,
# the toolbar and the brush bar has a name, a role and (for sliders) a value
# and range; then moves a slider through AT-SPI and reads its field back, and
# checks that a failed open is announced as an alert.
#
#   scripts/atspi_walk.sh [path/to/tonelift] [photo] [display-number]
#
# Needs Xvfb, dbus-run-session, at-spi2-core and python3-pyatspi
# (scripts/install-deps.sh). Exits 77 when one of them is missing.
set -u

here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "${1:-build/bin/tonelift}")
photo=$(realpath "${2:-$here/../testdata/home.jpg}")
display=${3:-83}

# pyatspi comes with the system's Python (python3-pyatspi), not with one of
# another installation that may come first on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)
for tool in Xvfb dbus-run-session "$python"; do
    command -v "$tool" >/dev/null || { echo "atspi_walk: $tool is missing"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "atspi_walk: python3-pyatspi is missing"; exit 77; }
[ -x "$app" ] || { echo "atspi_walk: no program at $app"; exit 2; }

scratch=$(mktemp -d)
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export TONELIFT_WALK_LOG="$scratch/tonelift.log"
export NO_AT_BRIDGE=0 GTK_MODULES=
dbus-run-session -- "$python" "$here/atspi_walk.py" "$app" "$photo"
