#!/usr/bin/env bash
# The long forms of the reliability tests: every write killed many times, several workstations
# drawing numbers, running units through their journey and storing admissions at once, on the local
# file and (with HEMORA_TEST_ODBC) on PostgreSQL. Prints one table: per case the kills and the
# writes acknowledged before them, or the workstations, journeys and conflicts met; and whether
# every rule of a consistent site and every acknowledged write held.
#   scripts/reliability.sh [kills per write, default 1000] [workstations, default 8] [journeys per workstation, default 10000]
# Builds with three jobs (the machine is shared); HEMORA_BUILD_DIR names another build folder;
# HEMORA_KILL_SECONDS bounds each write's kills in time (the kills reached stand in the table);
# GTEST_FILTER picks cases (e.g. 'Writes/*/SQLite_road').
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"
kills="${1:-1000}"
workstations="${2:-8}"
journeys="${3:-10000}"
cmake --build "$build" -j3 --target test_reliability hemora-reliability-child >/dev/null
HEMORA_KILLS="$kills" HEMORA_WORKSTATIONS="$workstations" HEMORA_JOURNEYS="$journeys" HEMORA_DRAWS="${HEMORA_DRAWS:-0}" \
  QT_QPA_PLATFORM=offscreen HEMORA_SOURCE_DIR="$root" \
  "$build/tests/test_reliability" 2>&1 | tee "$build/reliability.log" |
  awk -v w="$workstations" '
    BEGIN { printf "%-24s %-8s %8s %12s %9s %10s  %s\n", "case", "kind", "kills", "acknowledged", "journeys", "conflicts", "result" }
    /^\[ FIGURES  \]/ {
      name = $4; kind = ""; k = "-"; a = "-"; j = "-"; c = "-"
      for (i = 5; i <= NF; i++) {
        split($i, kv, "=")
        if (kv[1] == "kills") { k = kv[2]; kind = "kill" }
        else if (kv[1] == "acknowledged") a = kv[2]
        else if (kv[1] == "workstations") kind = kv[2] " ws"
        else if (kv[1] == "journeys") j = kv[2]
        else if (kv[1] == "conflicts") c = kv[2]
      }
      figures[name "|" kind] = sprintf("%-24s %-8s %8s %12s %9s %10s", name, kind, k, a, j, c)
      last = name "|" kind
      next
    }
    /^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/ && / ms\)$/ {
      split($4, p, "/"); test = p[2] "/" p[3]; sub(/,$/, "", test)
      split(p[3], e, "_"); name = (e[1] == "Odbc" ? "Odbc" : "SQLite") "/" e[2]
      state = ($2 == "OK") ? "0 violations" : ($2 == "FAILED" ? "VIOLATED (see reliability.log)" : "skipped")
      if (last != "" && index(last, name "|") == 1) { print figures[last] "  " state }
      else {
        kind = (test ~ /KillTest/) ? "kill" : w " ws"
        printf "%-24s %-8s %8s %12s %9s %10s  %s\n", name, kind, "-", "-", "-", "-", state
      }
      last = ""
    }'
