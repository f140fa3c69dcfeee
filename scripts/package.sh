#!/usr/bin/env bash
# Builds the Debian package build/tonelift_VERSION_ARCH.deb and checks it
# with lintian. Uses the Release build in build/ (scripts/build.sh's) and
# builds only what the package holds. Install it with
#   sudo apt-get install ./build/tonelift_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
generator=()
if [[ ! -f build/CMakeCache.txt ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
cmake --build build -j"$(nproc)" --target tonelift tonelift-cli tonelift-engine tonelift_changelog
rm -f build/tonelift_*.deb
(cd build && cpack)
deb=$(ls build/tonelift_*.deb)
# Errors fail the script; warnings and notes are shown.
lintian --display-info --fail-on error "$deb"
echo "Built $deb"
