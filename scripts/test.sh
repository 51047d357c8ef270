#!/usr/bin/env bash
# Installs what is missing, builds Hemora and runs the whole test suite. Exits non-zero on any failure.
# The data-layer suites also run on PostgreSQL when HEMORA_TEST_ODBC holds a connect string
# (.ci/run starts a server and sets it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
