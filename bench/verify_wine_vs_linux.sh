#!/usr/bin/env bash
# The Windows tool's verification and search under Wine against the Linux tool's on the same demo
# disc: prints the best of RUNS runs of `verify`, `verify --full` and, with
# VERBALUCE_BENCH_SEARCH="WORDS", `search WORDS` for each, and of a start of the Windows tool that
# does nothing (Wine's own cost, part of every figure under Wine). The Wine prefix is the one of
# ./test --windows. VERBALUCE_BENCH_BASELINE_CD=PATH.exe times an earlier Windows build's tool beside
# it; VERBALUCE_BENCH_DISC=DIR takes that disc instead of a new one.
#   bench/verify_wine_vs_linux.sh [PROCLAMATIONS] [RUNS]   defaults: 3000, 5
set -euo pipefail
cd "$(dirname "$0")/.."

proclamations=${1:-3000}
runs=${2:-5}
linux_tool=$PWD/build/tools/verbaluce-cd
windows_tool=$PWD/build-win/tools/verbaluce-cd.exe
for tool in "$linux_tool" "$windows_tool"; do
  [ -f "$tool" ] || { echo "no $tool: run ./test --windows first" >&2; exit 2; }
done
export WINEPREFIX=$PWD/build-win/wine-prefix WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix $WINEPREFIX: run ./test --windows first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
disc=${VERBALUCE_BENCH_DISC:-$work/disc}
if [ -z "${VERBALUCE_BENCH_DISC:-}" ]; then
  "$linux_tool" demo "$disc" --proclamations "$proclamations" > /dev/null
fi
echo "disc: $disc ($(find "$disc" -type f | wc -l) files)"

# best LABEL COMMAND...: the best wall-clock time of RUNS runs; the command must succeed.
best() {
  local label=$1; shift
  local fastest= i start end
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || { echo "$label: the command failed" >&2; exit 1; }
    end=$(date +%s.%N)
    fastest=$(awk -v t="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" -v f="$fastest" \
      'BEGIN { print (f == "" || t < f) ? t : f }')
  done
  printf '%-44s %6.2f s\n' "$label" "$fastest"
}

wine=cmake/wine-run.sh
# The usage text, whatever its exit status.
start_alone() { "$wine" "$windows_tool" --help || true; }
best "Wine: the Windows tool's start alone" start_alone
for full in "" --full; do
  best "Linux: verify $full" "$linux_tool" verify $full "$disc"
  best "Wine: verify $full" "$wine" "$windows_tool" verify $full "Z:$disc"
  if [ -n "${VERBALUCE_BENCH_BASELINE_CD:-}" ]; then
    best "Wine, baseline: verify $full" "$wine" "$VERBALUCE_BENCH_BASELINE_CD" verify $full "Z:$disc"
  fi
done
if [ -n "${VERBALUCE_BENCH_SEARCH:-}" ]; then
  read -r -a words <<< "$VERBALUCE_BENCH_SEARCH"
  best "Linux: search ${words[*]}" "$linux_tool" search "$disc" "${words[@]}"
  best "Wine: search ${words[*]}" "$wine" "$windows_tool" search "Z:$disc" "${words[@]}"
  if [ -n "${VERBALUCE_BENCH_BASELINE_CD:-}" ]; then
    best "Wine, baseline: search ${words[*]}" "$wine" "$VERBALUCE_BENCH_BASELINE_CD" search "Z:$disc" "${words[@]}"
  fi
fi
