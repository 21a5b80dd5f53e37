#!/usr/bin/env bash
# The start program's first search while the verification runs, on a disc that reads like a 24x
# CD-ROM drive (build/bench/slow_drive_fuse: 3.6 MB/s, 100 ms a seek, one head for all files):
# the time from Enter in the full-text field to the result window, on a private Xvfb screen,
# driven with xdotool. Each round mounts the disc afresh, so nothing of it is in the cache.
#
#   bench/search_during_verification.sh [WORD] [ROUNDS]   (default: a rare word of the demo disc, 3)
#   VERBALUCE_BENCH_DISC=DIR                  a disc made by `verbaluce-cd demo` (default: one of
#                                             9,000 proclamations is made)
#   VERBALUCE_BENCH_BASELINE_AUTORUN=PROGRAM  an earlier build's start program, timed beside
#   VERBALUCE_BENCH_SEARCH_AFTER=SECONDS      Enter that long after the verification's status window
#                                             shows (default 0; about 13 on the 9,000-proclamation
#                                             disc meets it while it reads the important files)
#   VERBALUCE_BENCH_VERBOSE=1                 the times of Enter and of the result window on stderr
# Needs root (or fuse access), Xvfb and xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VERBALUCE_BUILD:-$here/build}
word=${1:-CONDIVISIONE}
rounds=${2:-3}
work=$(mktemp -d)
mnt=$work/mnt
mkdir -p "$mnt" "$work/tmp"
xvfb=
cleanup() {
  [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2> /dev/null || true
  fusermount3 -uz "$mnt" 2> /dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null || true
  # Never through a mount that is still there.
  mountpoint -q "$mnt" || rm -rf --one-file-system "$work"
}
trap cleanup EXIT

disc=${VERBALUCE_BENCH_DISC:-}
if [ -z "$disc" ]; then
  disc=$work/disc
  echo "making the demo disc of 9,000 proclamations ..." >&2
  "$build/tools/verbaluce-cd" demo "$disc" --proclamations 9000 > /dev/null
fi

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

now() { date +%s.%N; }
# Polls for a window by title every 20 ms; its id.
wait_window() {
  local id
  for _ in $(seq 3000); do
    id=$(xdotool search --name "$1" 2> /dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.02
  done
  return 1
}

# One round: the seconds from Enter to the result window, and what the drive read meanwhile.
round() {
  local program=$1
  VERBALUCE_SLOW_DRIVE_LOG=$work/drive.log "$build/bench/slow_drive_fuse" "$disc" "$mnt"
  (cd "$mnt" && QT_QPA_PLATFORM=xcb TMPDIR=$work/tmp exec "$program" > "$work/program.log" 2>&1) &
  local pid=$!
  echo "$pid" > "$work/pid"
  local start_window
  start_window=$(wait_window '^Verbaluce$')
  # The verification has begun once its status window shows.
  wait_window '^Verifying CD' > /dev/null
  sleep "${VERBALUCE_BENCH_SEARCH_AFTER:-0}"
  xdotool mousemove --window "$start_window" 211 357 click 1
  xdotool key ctrl+a
  xdotool type --delay 10 "$word"
  local t0 t1
  t0=$(now)
  xdotool key Return
  wait_window '^Esito di ricerca$' > /dev/null
  t1=$(now)
  [ -n "${VERBALUCE_BENCH_VERBOSE:-}" ] && echo "enter $t0 result $t1" >&2
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  : > "$work/pid"
  fusermount3 -u "$mnt"
  sleep 0.2
  echo "$t0 $t1" | awk '{ printf "%.2f", $2 - $1 }'
}

programs=("$build/verbaluce-autorun")
[ -n "${VERBALUCE_BENCH_BASELINE_AUTORUN:-}" ] && programs+=("$VERBALUCE_BENCH_BASELINE_AUTORUN")
echo "search for $word on $(basename "$disc"): seconds from Enter to the result window while the verification runs"
for program in "${programs[@]}"; do
  times=()
  for _ in $(seq "$rounds"); do times+=("$(round "$program")"); done
  echo "$program: ${times[*]}"
done
