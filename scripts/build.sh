#!/usr/bin/env bash
# Configures and builds Hemora in <repo>/build (Ninja, RelWithDebInfo) with all cores.
# Usage: scripts/build.sh [ninja targets...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"

# Light optimisation and line tables only: the build stays fast on small machines; asserts stay on.
# A configured build is left as it is: the build itself configures again when a CMake file changed.
if [[ ! -f "$build/CMakeCache.txt" || ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
fi
if (($# > 0)); then
  cmake --build "$build" --parallel "$(nproc)" --target "$@"
else
  cmake --build "$build" --parallel "$(nproc)"
fi
