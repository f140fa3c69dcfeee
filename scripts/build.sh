#!/usr/bin/env bash
# Configures and builds Tonelift into build/ (programs land in build/bin/).
# Extra arguments go to the configure step, e.g. -DTONELIFT_WERROR=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# Ninja schedules the build's many small steps better than make; a folder
# configured earlier keeps its own generator.
generator=()
if [[ ! -f build/CMakeCache.txt ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build build -j"$(nproc)"
