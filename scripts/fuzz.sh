#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers on) into build-fuzz/ and runs each for SECONDS, one after another.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   run all targets (or the named ones); default 60 s each
#   scripts/fuzz.sh --seeds                 remake fuzz/seeds/pictures from the sample photos
#
# A target's growing corpus is kept in build-fuzz/corpus/TARGET; inputs that
# crash, leak or take longer than TONELIFT_FUZZ_TIMEOUT seconds (10; no seed
# of at most 64 KB takes near that) land in build-fuzz/findings/TARGET/ and the script
# exits 1. Reproduce one with: build-fuzz/bin/TARGET build-fuzz/findings/TARGET/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
# The sample photos sit beside the checkout (or beside the worktrees' folder).
photos=${TONELIFT_PHOTOS_DIR:-$root/../shared/photos}
[ -d "$photos" ] || photos=$root/../../shared/photos

# clang and libFuzzer are needed here only, so they are installed here, not
# by the project's main setup.
install_fuzzer() {
    if command -v clang++ >/dev/null &&
        compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
        return
    fi
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq clang libclang-rt-14-dev
}

configure_and_build() {
    install_fuzzer
    local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DTONELIFT_FUZZ=ON -DTONELIFT_BUILD_TESTS=OFF -DTONELIFT_BUILD_BENCHMARKS=OFF >/dev/null
    local targets
    targets=$(cut -d' ' -f1 "$build/fuzz-targets.txt")
    # shellcheck disable=SC2086
    cmake --build "$build" -j"${TONELIFT_JOBS:-2}" --target $targets tonelift_fuzz_seeds
}

if [ "${1:-}" = "--seeds" ]; then
    configure_and_build
    mkdir -p fuzz/seeds/pictures
    "$build/bin/tonelift_fuzz_seeds" fuzz/seeds/pictures "$photos"/*.jpg "$photos"/*.png
    # HEIC from the small seeds, so the fuzzers reach libheif and the metadata
    # reader's handling of HEIF boxes (a damaged brand once hung the latter).
    for seed in coffee.png fruits.png leuvenA.jpg; do
        heif-enc -q 50 "fuzz/seeds/pictures/$seed" -o "fuzz/seeds/pictures/${seed%.*}.heic" >/dev/null
    done
    exit 0
fi

seconds=${1:-60}
shift || true
configure_and_build

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:print_stacktrace=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
found=0
while read -r name max_len seeds; do
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    corpus=$build/corpus/$name
    findings=$build/findings/$name
    mkdir -p "$corpus" "$findings"
    echo "== $name: $seconds s, inputs up to $max_len bytes"
    if ! nice -n 10 "$build/bin/$name" "$corpus" "$root/fuzz/seeds/$seeds" \
        -max_total_time="$seconds" -max_len="$max_len" -timeout="${TONELIFT_FUZZ_TIMEOUT:-10}" -rss_limit_mb=3072 \
        -print_final_stats=1 -artifact_prefix="$findings/" 2>"$build/$name.log"; then
        found=1
        echo "$name: found a fault; see $build/$name.log and $findings/"
    fi
    grep -E "^stat::number_of_executed_units|^Done" "$build/$name.log" || true
done <"$build/fuzz-targets.txt"
exit $found
