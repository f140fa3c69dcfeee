#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow too: GCC's "undefined" leaves it out, and it is what
# catches a NaN turned into a table index) into build-sanitize/ and runs the
# tests there; any report fails the run.
#
#   scripts/sanitize.sh                 build everything, run every test
#   scripts/sanitize.sh REGEX           run only the tests whose names match (ctest -R)
#   TONELIFT_SANITIZE_TARGETS="engine_tests tonelift-engine" scripts/sanitize.sh Cli
#                                       build only those targets first (and run
#                                       only the tests they hold)
#   TONELIFT_SANITIZE_TARGETS=tonelift TONELIFT_SANITIZE_BUILD_ONLY=1 scripts/sanitize.sh
#                                       build the window program only, run no test
#                                       (scripts/soak.sh drives it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
flags="-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -DTONELIFT_SANITIZED=1"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 with line tables only: reports still name file and line, and the build
# takes about 40 % less time than -O2 with full debug information.
generator=()
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DTONELIFT_BUILD_BENCHMARKS=OFF >/dev/null

jobs=${TONELIFT_JOBS:-$(nproc)}
if [ -n "${TONELIFT_SANITIZE_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$jobs" --target $TONELIFT_SANITIZE_TARGETS
else
    cmake --build "$build" -j"$jobs"
fi
if [ -n "${TONELIFT_SANITIZE_BUILD_ONLY:-}" ]; then
    exit 0
fi

# Stop at the first report, with its stack; leaks in the system's own
# libraries (fontconfig, the Qt platform plugin) are not ours to mend.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=0:print_stacktrace=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen
filter=()
if [ $# -gt 0 ]; then
    filter=(-R "$1")
fi
if [ -n "${TONELIFT_SANITIZE_TARGETS:-}" ]; then
    # Test programs left unbuilt stand in ctest as failing placeholders
    # (NAME_NOT_BUILT), or under their own name when they run as one test.
    # The install, package, manual-page and desktop-file checks and the screen
    # reader's walk through the window need the whole build; the plain suite
    # runs them.
    skip='_NOT_BUILT$|^install_file_list$|^package_file_list$|^man_pages$|^desktop_files_validate$|^atspi_walk$'
    for program in $(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: \([A-Za-z0-9_]*_tests\)$/\1/p'); do
        [[ " $TONELIFT_SANITIZE_TARGETS " == *" $program "* ]] || skip="$skip|^$program\$"
    done
    filter+=(-E "$skip")
fi
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1500 "${filter[@]}"
