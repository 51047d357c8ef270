#!/usr/bin/env bash
# Builds the parsers' fuzz targets (clang, address and undefined-behaviour sanitizers) in
# build-fuzz/ and runs each for the given seconds (default 60), one after the other on one core.
# Prints one line per target: executions, crashes, hangs. What a run finds is kept in
# build-fuzz/artifacts/<time>/<target>/; once its fault is mended, copy the input into
# tests/fuzz-corpus/<target>/ so the replay test of the normal build keeps it.
#
#   scripts/fuzz.sh [seconds]        FUZZ_BUILD_JOBS (3) sets the build's parallel jobs.
set -euo pipefail

secs=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
jobs=${FUZZ_BUILD_JOBS:-3}

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (Debian: apt-get install clang)" >&2; exit 2; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHEMORA_FUZZ=ON \
  -DHEMORA_TESTS=OFF -DHEMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$build" -j"$jobs" --target fuzzers >/dev/null

stamp=$(date -u +%Y%m%d-%H%M%S)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
# Qt keeps caches for the whole process: only leaks inside one input would count, and those show
# as growing memory (-rss_limit_mb) all the same.
options=(-timeout=10 -rss_limit_mb=4096 -max_len=65536 -detect_leaks=0 -print_final_stats=1)

printf '%-18s %12s %8s %6s\n' target executions crashes hangs
total_crashes=0
total_hangs=0
for dir in "$root"/tests/fuzz-corpus/*/; do
  t=$(basename "$dir")
  exe=$build/fuzz/fuzz_$t
  work=$build/fuzz-work/$t
  art=$build/artifacts/$stamp/$t
  log=$build/fuzz-work/$t.log
  mkdir -p "$work" "$art"
  dict=()
  [[ -f $root/fuzz/$t.dict ]] && dict=(-dict="$root/fuzz/$t.dict")
  : >"$log"
  execs=0
  end=$((SECONDS + secs))
  # A finding ends a libFuzzer run: start again for the rest of the time.
  while ((SECONDS < end)); do
    "$exe" "${options[@]}" "${dict[@]}" -max_total_time=$((end - SECONDS)) -artifact_prefix="$art/" "$work" "$dir" \
      >"$log.run" 2>&1 || true
    cat "$log.run" >>"$log"
    n=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log.run" | awk '{print $2}' | tail -1 || true)
    [[ -n $n ]] || n=$(grep -oE '^#[0-9]+' "$log.run" | tail -1 | tr -d '#' || true)
    execs=$((execs + ${n:-0}))
    grep -qE '^Done [0-9]+ runs' "$log.run" && break
  done
  rm -f "$log.run"
  crashes=$(find "$art" -type f \( -name 'crash-*' -o -name 'oom-*' -o -name 'leak-*' -o -name 'deadly-*' \) | wc -l)
  hangs=$(find "$art" -type f \( -name 'timeout-*' -o -name 'slow-unit-*' \) | wc -l)
  total_crashes=$((total_crashes + crashes))
  total_hangs=$((total_hangs + hangs))
  printf '%-18s %12d %8d %6d\n' "$t" "$execs" "$crashes" "$hangs"
done
echo "logs: $build/fuzz-work/<target>.log; findings: $build/artifacts/$stamp/"
((total_crashes == 0 && total_hangs == 0))
