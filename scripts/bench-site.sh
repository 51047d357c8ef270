#!/usr/bin/env bash
# Generates sites at two scales (default 0.1 and 1), runs the path benchmarks on each and prints one
# table: path, its time and its floor's, the ratio, and how much more the path grew than its floor
# from the first scale to the second (1.0: in step; above 1.2: look for a missing index or a scan).
#   scripts/bench-site.sh [small-scale] [large-scale]     (large-scale "": one scale, no growth)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"
small="${1:-0.1}"
large="${2-1}"
"$root/scripts/build.sh" hemora-setup hemora-sitegen bench_site_paths bench_site_commits >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for scale in "$small" ${large:+"$large"}; do
  "$build/tools/setup/hemora-setup" --sqlite "$work/site-$scale.db" >/dev/null
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$work/site-$scale.db" --scale "$scale" --last-day 2026-11-30 | tail -1 >&2
  # The commits first: they make their own requests and reservations from the free stock.
  for bench in bench_site_commits bench_site_paths; do
    if ! HEMORA_BENCH_SITE="$work/site-$scale.db" "$build/bench/$bench" --benchmark_format=csv >"$work/out" 2>"$work/err"; then
      echo "$bench failed at scale $scale:" >&2
      tail -40 "$work/err" >&2
      exit 1
    fi
    grep -h "ERROR OCCURRED" "$work/out" "$work/err" >&2 || true
    awk -F, -v s="$scale" '/^"?BM_/ && !/ERROR OCCURRED/ { gsub(/"/, "", $1); sub(/\/.*$/, "", $1); print s, $1, $3 }' \
      "$work/out" >>"$work/times"
  done
done
awk -v small="$small" -v large="$large" '
  { t[$1 " " $2] = $3; name = $2; sub(/^BM_/, "", name); if (name !~ /Floor$/) paths[name] = 1 }
  END {
    printf "%-18s %8s %12s %12s %7s %8s\n", "path", "scale", "time (ms)", "floor (ms)", "ratio", "growth"
    for (p in paths) {
      for (i = 0; i < (large == "" ? 1 : 2); i++) {
        s = i ? large : small
        pt = t[s " BM_" p]; ft = t[s " BM_" p "Floor"]
        growth = "";
        if (i) growth = sprintf("%.2f", (pt / t[small " BM_" p]) / (ft / t[small " BM_" p "Floor"]))
        printf "%-18s %8s %12.3f %12.3f %7.2f %8s\n", p, s, pt, ft, pt / ft, growth
      }
    }
  }' "$work/times"
