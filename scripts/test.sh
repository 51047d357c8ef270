#!/usr/bin/env bash
# Installs what is missing, builds Hemora and runs the whole test suite. Exits non-zero on any failure.
# The data-layer suites also run on PostgreSQL when HEMORA_TEST_ODBC holds a connect string
# (.ci/run starts a server and sets it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# Each test binary with all its cases in one process, as CTest gives each case (folder,
# environment): a case that leans on a fresh process, or trips over what an earlier case left behind
# (a setting, a registered screen, a clock, the current folder), fails here though it passes alone.
# The reliability suite's cases each drive their own child processes and only take longer in one run.
whole=$(mktemp -d "${TMPDIR:-/tmp}/hemora-whole.XXXXXX")
trap 'rm -rf "$whole"' EXIT
run_whole() {
  local bin=$1 name
  name=$(basename "$bin")
  if (cd "$build/tests" && QT_QPA_PLATFORM=offscreen HEMORA_SOURCE_DIR="$root" "$bin") >"$whole/$name.log" 2>&1; then
    echo "whole $name: passed"
  else
    echo "whole $name: FAILED" >&2
    grep -E ': Failure$|^\[  FAILED  \]' "$whole/$name.log" | head -n 40 >&2
    tail -n 20 "$whole/$name.log" >&2
    touch "$whole/$name.failed"
  fi
}
export -f run_whole
export build root whole
# shellcheck disable=SC2016  # $0 is the binary, expanded by the inner shell
find "$build/tests" -maxdepth 1 -type f -name 'test_*' -perm -u+x ! -name test_reliability -print0 |
  xargs -0 -n1 -P"$(nproc)" bash -c 'run_whole "$0"'
# CTest last, so its summary closes the output. The reliability suite kills and races workstations
# at random moments: a case that fails is run up to twice more, and its failures stay in the output
# above as findings to look into; a case that fails three times fails the run.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^reliability\.'
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -R '^reliability\.' --repeat until-pass:3
if compgen -G "$whole/*.failed" >/dev/null; then
  echo "A test binary failed when run whole (see above)." >&2
  exit 1
fi
