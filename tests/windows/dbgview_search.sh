#!/usr/bin/env bash
# verbaluce-dbgview.exe under Wine shows the debug messages of a verbaluce-cd.exe search: the
# program path, the debugger list, then the search's messages in order, the same lines as the
# Linux viewer shows for the Linux tool on the same disc; the client leaves, and the viewer ends
# on "quit" with status 0. Run by CTest in the Windows build (alone: every client on the desktop
# would reach the viewer):
#   dbgview_search.sh LINUX_TOOLS_DIR WINDOWS_TOOLS_DIR WINE_RUNNER WORK_FOLDER
set -uo pipefail
linux_tools=$1 windows_tools=$2 wine=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
disc=$work/disc
"$linux_tools/verbaluce-cd" demo "$disc" --proclamations 300 > "$work/demo.log" 2>&1 || { cat "$work/demo.log"; exit 1; }

fail() {
  echo "$*"
  exit 1
}

# wait_for FILE TEXT: until the file holds the text, at most 30 s.
wait_for() {
  local i
  for i in $(seq 300); do
    grep -qF -- "$2" "$1" 2> /dev/null && return 0
    sleep 0.1
  done
  echo "no \"$2\" in $1:"
  cat "$1"
  return 1
}

# run_viewer EDITION VIEWER_COMMAND... : starts the viewer with its commands from a pipe, runs the
# search through SEARCH (set by the caller), waits until the client is gone, ends the viewer with
# "quit" and checks its exit status. The lines are in $work/EDITION.out, the notes in .err.
run_viewer() {
  local edition=$1; shift
  local out=$work/$edition.out err=$work/$edition.err fifo=$work/$edition.commands
  mkfifo "$fifo"
  "$@" < "$fifo" > "$out" 2> "$err" &
  local viewer=$!
  exec 3> "$fifo"
  wait_for "$err" "listening" || { kill "$viewer"; exit 1; }
  "${search[@]}" > "$work/$edition.search" 2> "$work/$edition.search.err" ||
    { cat "$work/$edition.search.err"; kill "$viewer"; fail "$edition: the search failed"; }
  wait_for "$err" "#1 client gone" || { kill "$viewer"; exit 1; }
  echo quit >&3
  exec 3>&-
  local status=0
  wait "$viewer" || status=$?
  [ "$status" -eq 0 ] || fail "$edition: the viewer ended with status $status"
  grep -qF "#1 client attached" "$err" || fail "$edition: no attach in the notes"
  grep -qF "#1 client left" "$err" || fail "$edition: the client did not leave"
}

# The Linux edition, in a debug folder of its own.
runtime=$work/runtime
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
search=("$linux_tools/verbaluce-cd" search "$disc" amore)
run_viewer linux "$linux_tools/verbaluce-dbgview"

search=("$wine" "$windows_tools/verbaluce-cd.exe" search "$disc" amore)
run_viewer windows "$wine" "$windows_tools/verbaluce-dbgview.exe"

cmp -s "$work/linux.search" "$work/windows.search" || fail "the two searches printed different hits"

# The lines without their time; the program path is each edition's own.
without_time() { sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} //' "$1"; }
without_time "$work/linux.out" > "$work/linux.lines"
without_time "$work/windows.out" > "$work/windows.lines"
[ "$(grep -cvE '^#' "$work/windows.lines")" -eq 0 ] || fail "lines without their time: $(grep -vE '^#' "$work/windows.lines")"

program=$(sed -n 1p "$work/windows.lines")
[[ $program == "#1 program - "*'\verbaluce-cd.exe' ]] || fail "first line: $program"
[ "$(sed -n 2p "$work/windows.lines")" = "#1 debuggers - General=All nonspecific messages" ] ||
  fail "second line: $(sed -n 2p "$work/windows.lines")"
grep -qxF "#1 enter General Processing Search Word AMORE." "$work/windows.lines" || fail "no step of the search"
if ! diff <(tail -n +3 "$work/linux.lines") <(tail -n +3 "$work/windows.lines") > "$work/lines.diff"; then
  head -20 "$work/lines.diff"
  fail "the viewers showed different messages"
fi
echo "both viewers showed the search's $(($(wc -l < "$work/windows.lines") - 2)) messages"
