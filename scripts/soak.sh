#!/usr/bin/env bash
# Soak run: the window program built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh, build-sanitize/), driven
# under a private X server by a seeded random sequence of real actions
# (scripts/soak_driver.py) for MINUTES. Fails on any sanitizer report, on a
# crash and on a hang; prints the seed so that a run can be replayed.
#
#   scripts/soak.sh MINUTES [SEED]
#   TONELIFT_SOAK_PHOTOS=DIR       photos to open (default: ../shared/photos
#                                  beside the checkout, else testdata/)
#   TONELIFT_SOAK_KEEP=1           keep the scratch folder (logs, saved files)
#   TONELIFT_SOAK_NO_BUILD=1       use build-sanitize/bin/tonelift as it is
#   TONELIFT_SOAK_HANG_SECONDS=N   how long the window may leave an X ping
#                                  unanswered before it counts as hung (60)
#
# Needs Xvfb, openbox and xdotool (scripts/install-deps.sh installs them).
# Settings, looks and caches live in a scratch folder: the person's own are
# never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+([.][0-9]+)?$ ]]; then
    echo "usage: scripts/soak.sh MINUTES [SEED]" >&2
    exit 2
fi
minutes=$1
seed=${2:-$(( (RANDOM << 15) | RANDOM ))}
echo "soak: seed $seed ($minutes min); replay with: scripts/soak.sh $minutes $seed"

for tool in Xvfb openbox xdotool python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "soak: $tool is missing; scripts/install-deps.sh installs it" >&2
        exit 2
    fi
done

if [ -z "${TONELIFT_SOAK_NO_BUILD:-}" ]; then
    TONELIFT_SANITIZE_TARGETS=tonelift TONELIFT_SANITIZE_BUILD_ONLY=1 scripts/sanitize.sh
fi
program=$repo/build-sanitize/bin/tonelift
if [ ! -x "$program" ]; then
    echo "soak: $program is missing" >&2
    exit 2
fi

photos=${TONELIFT_SOAK_PHOTOS:-}
if [ -z "$photos" ]; then
    if [ -d "$repo/../shared/photos" ]; then photos=$repo/../shared/photos; else photos=$repo/testdata; fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tonelift-soak.XXXXXX")
pids=()
# shellcheck disable=SC2317  # called by the EXIT trap
finish() {
    local status=$?
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [ -n "${TONELIFT_SOAK_KEEP:-}" ] || [ "$status" -ne 0 ]; then
        echo "soak: logs and files kept in $work"
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A display nobody uses: the server picks it and writes its number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.2
done
if [ ! -s "$work/display" ]; then
    echo "soak: the X server did not start" >&2
    exit 2
fi
display=$(head -1 "$work/display")
export DISPLAY=:$display
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The options of scripts/sanitize.sh; leaks are looked for at every exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=0:print_stacktrace=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=$repo/scripts/sanitize-address.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/scripts/sanitize-leaks.supp:print_suppressions=0}
unset QT_QPA_PLATFORM

status=0
python3 scripts/soak_driver.py --program "$program" --photos "$photos" --work "$work" \
    --minutes "$minutes" --seed "$seed" --hang-seconds "${TONELIFT_SOAK_HANG_SECONDS:-60}" || status=$?
if [ "$status" -ne 0 ]; then
    echo "soak: FAILED (seed $seed); the program's error output is $work/tonelift-stderr.log" >&2
else
    echo "soak: clean (seed $seed)"
fi
exit "$status"
