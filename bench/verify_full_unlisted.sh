#!/usr/bin/env bash
# The check of every file on a disc that carries many files the registry does not list: makes a
# 300-proclamation demo disc, adds REGISTERED small files and signs it, then adds UNLISTED files
# that the registry does not name, and prints the best of RUNS runs of `verbaluce-cd verify --full`
# on it (and on the same disc without the unlisted files). The verdict is checked: the run fails
# and lists every unlisted file. VERBALUCE_BENCH_BASELINE_CD=PATH times an earlier build's tool
# beside it.
#   bench/verify_full_unlisted.sh [BUILD] [REGISTERED] [UNLISTED] [RUNS]   defaults: build, 89000, 10000, 3
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
registered=${2:-89000}
unlisted=${3:-10000}
runs=${4:-3}
tool=$PWD/$build/tools/verbaluce-cd
key=$PWD/$build/demo-keys/private.pem
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }
[ -f "$key" ] || { echo "no demo key $key: this bench needs a build with the demo key" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work

# COUNT empty files PREFIX/NNN/PREFIX-I.html below DIR, a thousand to a folder.
add_files() {
  local dir=$1 prefix=$2 count=$3
  cd "$dir"
  awk -v n="$count" -v p="$prefix" 'BEGIN { for (i = 0; i < n; i += 1000) printf "%s/%03d\n", p, i / 1000 }' |
    xargs -r mkdir -p
  awk -v n="$count" -v p="$prefix" 'BEGIN { for (i = 0; i < n; i++) printf "%s/%03d/%s-%d.html\n", p, i / 1000, p, i }' |
    xargs -r touch
  cd - > /dev/null
}

disc=$work/disc
"$tool" demo "$disc" --proclamations 300 > /dev/null
mkdir -p "$disc/10_more"
add_files "$disc/10_more" registered "$registered"
"$tool" sign "$disc" --key "$key" > /dev/null
"$tool" verify --full "$disc" > /dev/null || { echo "the signed disc does not pass" >&2; exit 1; }
clean=$work/clean
cp -a "$disc" "$clean"
add_files "$disc/10_more" unlisted "$unlisted"
files=$(find "$disc" -type f | wc -l)

# Milliseconds of the best of RUNS runs of TOOL verify --full FOLDER; checks the verdict.
best_of() {
  local tool=$1 folder=$2 expected=$3 best= start end ms listed
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$tool" verify --full "$folder" > "$work/out" && status=0 || status=$?
    end=$(date +%s%N)
    listed=$(grep -c '^unlisted ' "$work/out" || true)
    if [ "$listed" != "$expected" ] || { [ "$expected" = 0 ] && [ "$status" != 0 ]; } ||
       { [ "$expected" != 0 ] && [ "$status" != 1 ]; }; then
      echo "$tool: exit status $status and $listed unlisted files, not $expected" >&2
      exit 1
    fi
    ms=$(((end - start) / 1000000))
    [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}

echo "disc: $files files, $unlisted of them unlisted"
for pair in "this build:$tool" ${VERBALUCE_BENCH_BASELINE_CD:+"baseline:$VERBALUCE_BENCH_BASELINE_CD"}; do
  name=${pair%%:*} t=${pair#*:}
  with=$(best_of "$t" "$disc" "$unlisted")
  without=$(best_of "$t" "$clean" 0)
  printf '%-10s verify --full: %6d ms with the unlisted files, %6d ms without\n' "$name" "$with" "$without"
done
