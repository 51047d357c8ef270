#!/usr/bin/env bash
# The long forms of the reliability tests: every write killed many times, several workstations
# drawing numbers at once, on the local file and (with HEMORA_TEST_ODBC) on PostgreSQL. Prints one
# line per case: the case, kills or workstations, and whether every rule and acknowledged write held.
#   scripts/reliability.sh [kills per write, default 1000] [workstations, default 8]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"
kills="${1:-1000}"
workstations="${2:-8}"
"$root/scripts/build.sh" test_reliability hemora-reliability-child >/dev/null
HEMORA_KILLS="$kills" HEMORA_WORKSTATIONS="$workstations" QT_QPA_PLATFORM=offscreen HEMORA_SOURCE_DIR="$root" \
  "$build/tests/test_reliability" 2>&1 | tee "$build/reliability.log" |
  awk -v k="$kills" -v w="$workstations" '
    /^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/ && /\// {
      split($4, a, "/"); name = a[2] "/" a[3]; sub(/,$/, "", name)
      kind = (name ~ /KillTest/) ? k " kills" : w " workstations"
      state = ($2 == "OK") ? "0 violations" : ($2 == "FAILED" ? "VIOLATED (see reliability.log)" : "skipped")
      printf "%-80s %-16s %s\n", name, kind, state
    }'
