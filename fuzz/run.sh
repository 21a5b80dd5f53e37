#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/, replays every committed seed corpus, then fuzzes each target for SECONDS
# (default 60; 0 replays only) and prints each target's executions and coverage. A crash, leak,
# timeout or sanitizer report fails the run; the input is left as fuzz/<target>/crash-* (or
# leak-*, timeout-*): fix the fault, then add the input to fuzz/<target>/corpus/.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh [SECONDS]" >&2
  exit 2
fi
ensure_packages

root=$PWD
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVERBALUCE_FUZZ=ON \
  > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${VERBALUCE_JOBS:-$(nproc)}" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets change into a sandbox folder of their own, so every path given to them is absolute.
common=(-timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=1024)

status=0
summary=()
for dir in "$root"/fuzz/*/; do
  target=$(basename "$dir")
  bin=$build/fuzz/fuzz_$target
  [ -x "$bin" ] || continue
  corpus=$dir/corpus
  work=$build/corpus/$target  # what the bounded runs found, kept between runs
  log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$work"
  artifacts=(-artifact_prefix="$dir")
  # The targets make their sandbox folders under TMPDIR; the engine ends without the exit
  # handlers that would remove them, so they live in a folder of the build that goes afterwards.
  export TMPDIR=$build/tmp/$target
  rm -rf "$TMPDIR"
  mkdir -p "$TMPDIR"

  seeds=$(find "$corpus" -type f | wc -l)
  if ! "$bin" "${common[@]}" "${artifacts[@]}" -runs=0 "$corpus" > "$log" 2>&1; then
    tail -n 40 "$log"
    summary+=("$target: FAILED replaying its $seeds seeds (log: $log)")
    status=1
    continue
  fi
  if [ "$seconds" -eq 0 ]; then
    summary+=("$target: replayed $seeds seeds")
    continue
  fi

  if ! "$bin" "${common[@]}" "${artifacts[@]}" -max_total_time="$seconds" -print_final_stats=1 \
         "$work" "$corpus" > "$log" 2>&1; then
    tail -n 40 "$log"
    summary+=("$target: FAILED while fuzzing (log: $log)")
    status=1
    continue
  fi
  rm -rf "$TMPDIR"
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<< "$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<< "$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<< "$last")
  speed=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$log")
  summary+=("$target: replayed $seeds seeds; ${runs:-?} runs in ${seconds} s (${speed:-?}/s), cov ${cov:-?}, ft ${ft:-?}, corpus ${corp:-?}")
done

echo
echo "Fuzzing summary:"
printf '  %s\n' "${summary[@]}"
exit $status
