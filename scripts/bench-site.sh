#!/usr/bin/env bash
# Generates sites at two scales (default 0.1 and 1), runs the path benchmarks on each and prints one
# table: engine, path, its time and its floor's, the ratio, and how much more the path grew than its
# floor from the first scale to the second (1.0: in step; above 1.2: look for a missing index or a scan).
#   scripts/bench-site.sh [small-scale] [large-scale]     (large-scale "": one scale, no growth)
# PostgreSQL as well: HEMORA_BENCH_ODBC_SMALL and HEMORA_BENCH_ODBC_LARGE name two empty databases
# (connect strings of a login of the role hemora_setup, docs/sites.md), one for each scale; the site and
# its data are made there first.
# HEMORA_BENCH_SITE_SMALL and HEMORA_BENCH_SITE_LARGE name SQLite sites generated ahead at those scales
# (hemora-setup, then hemora-sitegen --last-day 2026-11-30): each run takes a copy, brought to this
# program's schema first, so the site itself stays as it was.
# HEMORA_BENCH_REPETITIONS (default 3): how often each path and floor runs; the table gives the median.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"
small="${1:-0.1}"
large="${2-1}"
repetitions="${HEMORA_BENCH_REPETITIONS:-3}"
"$root/scripts/build.sh" hemora-setup hemora-sitegen bench_site_paths bench_site_commits bench_site_waits >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HEMORA_SOURCE_DIR="$root"

# run <engine> <scale>: the programs on the site the environment names, the eight workstations and
# then the commits first (they make their own requests and reservations from the free stock).
run() {
  # The eight workstations apart, their counters beside their goal.
  if ! HEMORA_BENCH_EIGHT=1 "$build/bench/bench_site_commits" --benchmark_format=csv >"$work/out" 2>"$work/err" ||
    grep -qE 'ERROR OCCURRED|,true,"' "$work/out" "$work/err"; then
    echo "the eight workstations' issue failed on $1 at scale $2:" >&2
    tail -n 40 "$work/err" "$work/out" >&2
    exit 1
  fi
  awk -F, -v e="$1" -v s="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i } next }
    /^"?BM_IssueByBarcodeEightWorkstations/ {
      one = $col["one_median_ms"]; eight = $col["eight_median_ms"]; top = $col["eight_max_ms"]; rebuild = $col["rebuild_max_ms"]
      printf "%s scale %s, eight workstations issuing the units of one admission by barcode: one beside seven rebuilding median %.1f ms; eight median %.1f ms (goal at most %.1f: %s), slowest %.1f ms (goal at most 1000: %s), slowest rebuild %.1f ms (goal at most 1000: %s)\n",
        e, s, one, eight, 2 * one, eight <= 2 * one ? "met" : "MISSED", top, top <= 1000 ? "met" : "MISSED", rebuild, rebuild <= 1000 ? "met" : "MISSED"
    }' "$work/out" >>"$work/eight"
  for bench in bench_site_commits bench_site_paths bench_site_waits; do
    if ! "$build/bench/$bench" --benchmark_format=csv --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
      >"$work/out" 2>"$work/err"; then
      echo "$bench failed on $1 at scale $2:" >&2
      tail -n 40 "$work/err" >&2
      exit 1
    fi
    # An error: the console's text, or the CSV row's error column.
    if grep -hE 'ERROR OCCURRED|,true,"' "$work/out" "$work/err" >&2; then
      echo "$bench: a path ended in an error on $1 at scale $2" >&2
      exit 1
    fi
    # A path's figure is the median of its repetitions (a single run's noise moved small figures across
    # the limits); a path run once reports its one row.
    awk -F, -v e="$1" -v s="$2" '/^"?BM_/ {
        gsub(/"/, "", $1); if ($1 ~ /_(mean|stddev|cv)$/) next
        sub(/_median$/, "", $1); sub(/\/.*$/, "", $1); print e, s, $1, $3 }' \
      "$work/out" >>"$work/times"
  done
}

engines="SQLite"
for scale in "$small" ${large:+"$large"}; do
  ready=${HEMORA_BENCH_SITE_SMALL:-}
  [[ $scale == "$small" ]] || ready=${HEMORA_BENCH_SITE_LARGE:-}
  if [[ -n "$ready" ]]; then
    cp "$ready" "$work/site-$scale.db"
    "$build/tools/setup/hemora-setup" --sqlite "$work/site-$scale.db" --upgrade >/dev/null
  else
    "$build/tools/setup/hemora-setup" --sqlite "$work/site-$scale.db" >/dev/null
    "$build/tools/sitegen/hemora-sitegen" --sqlite "$work/site-$scale.db" --scale "$scale" --last-day 2026-11-30 | tail -1 >&2
  fi
  # The file's pages on disk before any path runs: else the first commit's flush waits for the whole
  # copy or generation to be written out (seconds on a site of 4 GB).
  sync "$work/site-$scale.db"
  HEMORA_BENCH_SITE="$work/site-$scale.db" run SQLite "$scale"
done
if [[ -n "${HEMORA_BENCH_ODBC_SMALL:-}" ]]; then
  engines="SQLite PostgreSQL"
  for scale in "$small" ${large:+"$large"}; do
    connect=$HEMORA_BENCH_ODBC_SMALL
    [[ $scale == "$small" ]] || connect=${HEMORA_BENCH_ODBC_LARGE:?HEMORA_BENCH_ODBC_LARGE names the database for the large scale}
    # An empty database: the benchmark makes the site and generates its data at this scale first.
    HEMORA_BENCH_ODBC="$connect" HEMORA_BENCH_SCALE="$scale" run PostgreSQL "$scale"
  done
fi
awk -v small="$small" -v large="$large" -v engines="$engines" '
  { t[$1 " " $2 " " $3] = $4; name = $3; sub(/^BM_/, "", name); if (name !~ /Floor$/) paths[name] = 1 }
  END {
    printf "%-11s %-18s %8s %12s %12s %7s %8s\n", "engine", "path", "scale", "time (ms)", "floor (ms)", "ratio", "growth"
    n = split(engines, e, " ")
    for (k = 1; k <= n; k++)
      for (p in paths)
        for (i = 0; i < (large == "" ? 1 : 2); i++) {
          s = i ? large : small
          pt = t[e[k] " " s " BM_" p]; ft = t[e[k] " " s " BM_" p "Floor"]
          if (pt == "" || ft == "") continue
          growth = ""
          if (i && t[e[k] " " small " BM_" p] != "")
            growth = sprintf("%.2f", (pt / t[e[k] " " small " BM_" p]) / (ft / t[e[k] " " small " BM_" p "Floor"]))
          printf "%-11s %-18s %8s %12.3f %12.3f %7.2f %8s\n", e[k], p, s, pt, ft, pt / ft, growth
        }
  }' "$work/times"
# A path's first run in a fresh program has no floor: it stands beside the goal of a wait.
awk '$3 ~ /First$/ { printf "%s scale %s, %s: %.1f ms (goal at most 200: %s)\n", $1, $2, substr($3, 4), $4, $4 <= 200 ? "met" : "MISSED" }' \
  "$work/times"
cat "$work/eight"
# Every floor has its path, and each engine and scale reported the same paths: one gone missing is a
# benchmark that stopped running.
awk '{ run = $1 " " $2; runs[run] = 1; names[$3] = 1; had[run " " $3] = 1 }
     END {
       bad = 0
       for (n in names) {
         if (n ~ /Floor$/ && !((p = substr(n, 1, length(n) - 5)) in names)) { print "floor without its path: " n > "/dev/stderr"; bad = 1 }
         for (r in runs) if (!((r " " n) in had)) { print "path missing: " r " " n > "/dev/stderr"; bad = 1 }
       }
       exit bad
     }' "$work/times"
[[ -s "$work/eight" ]] || { echo "the eight workstations' issue reported nothing" >&2; exit 1; }
