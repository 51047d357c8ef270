#!/usr/bin/env bash
# Builds the parsers' fuzz targets (clang, address and undefined-behaviour sanitizers) in
# build-fuzz/ and runs each until the given seconds (default 60) or FUZZ_RUNS executions, whichever
# comes first, FUZZ_JOBS targets at a time (default 1: one after the other), each at nice 10 so the
# machine's other work goes first. Prints one line per target: executions, seconds run, crashes,
# hangs, and stalls (inputs flagged slow under load that run within the timeout once the run is
# over). What a run finds is kept in build-fuzz/artifacts/<time>/<target>/; once its fault is
# mended, copy the input into tests/fuzz-corpus/<target>/ so the replay test of the normal build
# keeps it. A running target's progress is in build-fuzz/fuzz-work/<target>.log.
#
#   scripts/fuzz.sh [seconds] [target...]
#   FUZZ_JOBS (1) targets in parallel, FUZZ_RUNS (none) executions per target,
#   FUZZ_BUILD_JOBS (3) the build's parallel jobs, FUZZ_NO_BUILD=1 runs what is built,
#   FUZZ_WORKERS (1) libFuzzer processes per target on one corpus (each takes up what the others
#   found; the executions are their sum, FUZZ_RUNS shared out among them).
set -euo pipefail

secs=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
jobs=${FUZZ_BUILD_JOBS:-3}
parallel=${FUZZ_JOBS:-1}
runs=${FUZZ_RUNS:-}
workers=${FUZZ_WORKERS:-1}
[[ $workers =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: FUZZ_WORKERS must be a positive number" >&2; exit 2; }
[[ $parallel =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: FUZZ_JOBS must be a positive number" >&2; exit 2; }
[[ -z $runs || $runs =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: FUZZ_RUNS must be a positive number" >&2; exit 2; }

if [[ ${FUZZ_NO_BUILD:-0} != 1 ]]; then
  command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (Debian: apt-get install clang)" >&2; exit 2; }
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHEMORA_FUZZ=ON \
    -DHEMORA_TESTS=OFF -DHEMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
  cmake --build "$build" -j"$jobs" --target fuzzers >/dev/null
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in "$root"/tests/fuzz-corpus/*/; do targets+=("$(basename "$dir")"); done
fi

stamp=$(date -u +%Y%m%d-%H%M%S)
export QT_QPA_PLATFORM=offscreen
# Qt keeps caches for the whole process: only leaks inside one input would count, and those show
# as growing memory (-rss_limit_mb) all the same. The sanitizer records no allocation's call stack
# (a third of a screen target's time went into storing them); it finds the same faults, and an
# input it found is run again with ASAN_OPTIONS=malloc_context_size=30 for the stacks in its report.
export ASAN_OPTIONS=malloc_context_size=0:detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
options=(-timeout=10 -rss_limit_mb=2048 -max_len=65536 -detect_leaks=0 -print_final_stats=1)

# One libFuzzer process of a target for its time or executions ($2 of them, none: no bound); its
# figures go to $3.
run_worker() {
  local t=$1 runs=$2 result=$3 log=$4 dir=$root/tests/fuzz-corpus/$1 exe=$build/fuzz/fuzz_$1
  local work=$build/fuzz-work/$t art=$build/artifacts/$stamp/$t
  local dict=()
  [[ -f $root/fuzz/$t.dict ]] && dict=(-dict="$root/fuzz/$t.dict")
  : >"$log"
  local execs=0 start=$SECONDS end=$((SECONDS + secs)) n left
  # A finding ends a libFuzzer run: start again for the rest of the time and executions.
  while ((SECONDS < end)); do
    left=()
    if [[ -n $runs ]]; then
      ((execs < runs)) || break
      left=(-runs=$((runs - execs)))
    fi
    # Straight into the log, so a running target's progress can be read there; this run's part
    # is what follows the log's size before it.
    from=$(($(stat -c %s "$log") + 1))
    nice -n 10 "$exe" "${options[@]}" "${dict[@]}" "${left[@]}" -max_total_time=$((end - SECONDS)) \
      -artifact_prefix="$art/" "$work" "$dir" >>"$log" 2>&1 || true
    tail -c +"$from" "$log" >"$log.run"
    n=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log.run" | awk '{print $2}' | tail -1 || true)
    [[ -n $n ]] || n=$(grep -oE '^#[0-9]+' "$log.run" | tail -1 | tr -d '#' || true)
    execs=$((execs + ${n:-0}))
    # Ended by its time or executions, not by a finding.
    grep -qE '^Done [0-9]+ runs' "$log.run" && break
  done
  rm -f "$log.run"
  local crashes hangs
  crashes=$(find "$art" -type f \( -name 'crash-*' -o -name 'oom-*' -o -name 'leak-*' -o -name 'deadly-*' \) | wc -l)
  hangs=$(find "$art" -type f \( -name 'timeout-*' -o -name 'slow-unit-*' \) | wc -l)
  echo "$execs $((SECONDS - start)) $crashes $hangs" >"$result"
}

# One target, its workers on one corpus (the first logs to <target>.log, the others to
# <target>.<n>.log); the executions summed go to <work>.result.
run_target() {
  local t=$1 work=$build/fuzz-work/$1 i share=
  mkdir -p "$work" "$build/artifacts/$stamp/$t"
  [[ -n $runs ]] && share=$(((runs + workers - 1) / workers))
  for ((i = 1; i <= workers; i++)); do
    local log=$build/fuzz-work/$t.log
    ((i > 1)) && log=$build/fuzz-work/$t.$i.log
    run_worker "$t" "$share" "$work.result.$i" "$log" &
  done
  wait
  local execs=0 took=0 crashes hangs e s c h
  for ((i = 1; i <= workers; i++)); do
    read -r e s c h <"$work.result.$i" || { e=0 s=0 c=1 h=0; }
    execs=$((execs + e)); ((s > took)) && took=$s
    crashes=$c hangs=$h
    rm -f "$work.result.$i"
  done
  echo "$execs $took $crashes $hangs" >"$work.result"
}

for t in "${targets[@]}"; do
  [[ -x $build/fuzz/fuzz_$t && -d $root/tests/fuzz-corpus/$t ]] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
  rm -f "$build/fuzz-work/$t.result"
done
running=0
for t in "${targets[@]}"; do
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait

# An input flagged slow or timed out while the machine was loaded is run once more, now that the
# run is over and not at nice 10: one that ends within the timeout was a stall of the machine
# (kept as stalled-*), one that does not is a hang.
recheck() {
  local t=$1 art=$build/artifacts/$stamp/$1 f
  while IFS= read -r f; do
    if timeout 60 "$build/fuzz/fuzz_$t" -timeout=10 -rss_limit_mb=2048 "$f" >/dev/null 2>&1; then
      mv "$f" "$art/stalled-${f##*/}"
    fi
  done < <(find "$art" -type f \( -name 'timeout-*' -o -name 'slow-unit-*' \))
}

printf '%-24s %12s %8s %8s %6s %7s\n' target executions seconds crashes hangs stalls
total_crashes=0
total_hangs=0
for t in "${targets[@]}"; do
  read -r execs took crashes hangs <"$build/fuzz-work/$t.result" || { execs=0 took=0 crashes=1 hangs=0; }
  stalls=0
  if ((hangs > 0)); then
    recheck "$t"
    hangs=$(find "$build/artifacts/$stamp/$t" -type f \( -name 'timeout-*' -o -name 'slow-unit-*' \) | wc -l)
    stalls=$(find "$build/artifacts/$stamp/$t" -type f -name 'stalled-*' | wc -l)
  fi
  total_crashes=$((total_crashes + crashes))
  total_hangs=$((total_hangs + hangs))
  printf '%-24s %12d %8d %8d %6d %7d\n' "$t" "$execs" "$took" "$crashes" "$hangs" "$stalls"
done
echo "logs: $build/fuzz-work/<target>.log; findings: $build/artifacts/$stamp/"
((total_crashes == 0 && total_hangs == 0))
