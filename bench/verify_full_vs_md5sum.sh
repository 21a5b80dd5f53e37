#!/usr/bin/env bash
# The check of every file of a disc beside md5sum over the same files: makes the 9,000-proclamation
# demo disc once (kept in BUILD/bench/demo-cd-9000), then times `verbaluce-cd verify --full` and
# one md5sum run over the files that the verification reads, alternately, and prints the best of
# RUNS runs of each and their ratio. With --strace it also prints the system calls of one run of
# each (strace -c).
#   bench/verify_full_vs_md5sum.sh [--strace] [BUILD] [RUNS]     defaults: build, 9
set -euo pipefail
cd "$(dirname "$0")/.."

trace=false
if [ "${1:-}" = "--strace" ]; then
  trace=true
  shift
fi
build=${1:-build}
runs=${2:-9}
tool=$PWD/$build/tools/verbaluce-cd
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work

disc=$PWD/$build/bench/demo-cd-9000
if [ ! -f "$disc/registry.sig" ]; then
  rm -rf "$disc"
  mkdir -p "$(dirname "$disc")"
  "$tool" demo "$disc" --proclamations 9000 >/dev/null
fi
cd "$disc"

# The files that the verification reads: every file but the signature, the key files and names
# beginning with a dot.
find . -type f ! -name registry.sig ! -name registry.raw ! -name 'keyspace*' ! -path '*/.*' -printf '%P\0' \
  > "$work/files"
count=$(tr -cd '\0' < "$work/files" | wc -c)

"$tool" verify --full . > "$work/verify.out" || { tail -3 "$work/verify.out" >&2; exit 1; }
xargs -0 md5sum < "$work/files" > /dev/null  # both start from a warm page cache

# Milliseconds of one run of the command.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
run_verify() { "$tool" verify --full .; }
run_md5sum() { xargs -0 md5sum < "$work/files"; }

best_verify=; best_md5=; all_verify=; all_md5=
for _ in $(seq "$runs"); do
  v=$(elapsed run_verify)
  m=$(elapsed run_md5sum)
  all_verify+=" $v"
  all_md5+=" $m"
  [ -z "$best_verify" ] || [ "$v" -lt "$best_verify" ] && best_verify=$v
  [ -z "$best_md5" ] || [ "$m" -lt "$best_md5" ] && best_md5=$m
done

echo "files: $count"
echo "verify --full: best ${best_verify} ms (runs:${all_verify})"
echo "md5sum:        best ${best_md5} ms (runs:${all_md5})"
awk -v v="$best_verify" -v m="$best_md5" 'BEGIN { printf "ratio:         %.2f x\n", v / m }'

if $trace; then
  if command -v strace >/dev/null; then
    echo "--- verify --full, system calls"
    strace -f -c -o "$work/verify.strace" "$tool" verify --full . > /dev/null
    head -14 "$work/verify.strace"
    echo "--- md5sum, system calls"
    strace -f -c -o "$work/md5sum.strace" sh -c 'xargs -0 md5sum < "$1" > /dev/null' sh "$work/files"
    head -14 "$work/md5sum.strace"
  else
    echo "strace is not installed"
  fi
fi
