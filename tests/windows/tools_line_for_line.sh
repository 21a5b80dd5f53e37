#!/usr/bin/env bash
# The reader commands of both editions on the same demo disc give the same output line for line
# and the same exit status: searches, verifications (the full one too), a dump, and a tampered
# copy of the disc. Run by CTest in the Windows build:
#   tools_line_for_line.sh LINUX_TOOL WINDOWS_TOOL WINE_RUNNER WORK_FOLDER
set -uo pipefail
linux=$1 windows=$2 wine=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
disc=$work/disc
"$linux" demo "$disc" --proclamations 300 > "$work/demo.log" 2>&1 || { cat "$work/demo.log"; exit 1; }

failures=0
compare() {
  local name=$1; shift
  "$linux" "$@" > "$work/$name.linux" 2> "$work/$name.linux.err"
  local linux_status=$?
  "$wine" "$windows" "$@" > "$work/$name.windows" 2> "$work/$name.windows.err"
  local windows_status=$?
  if [ "$linux_status" != "$windows_status" ]; then
    echo "$name: exit status $linux_status on Linux, $windows_status on Windows"
    failures=$((failures + 1))
  fi
  if ! cmp -s "$work/$name.linux" "$work/$name.windows"; then
    echo "$name: the outputs differ"
    diff "$work/$name.linux" "$work/$name.windows" | head -20
    failures=$((failures + 1))
  fi
  echo "$name: $(wc -l < "$work/$name.linux") lines, exit status $linux_status"
}

compare search-common search "$disc" amore
compare search-word search "$disc" cristo
compare search-two-words search "$disc" pace luce
compare search-three-letters search "$disc" mor
compare search-nothing search "$disc" zzzzqqq
compare search-topics search --topics "$disc" amore
compare dump-titles dump "$disc/09_data/qzt.od"
compare verify verify "$disc"
compare verify-full verify --full "$disc"

# A tampered copy: one byte of an important file changed.
cp -a "$disc" "$work/tampered"
printf 'x' | dd of="$work/tampered/07_HTML/default.css" bs=1 seek=3 conv=notrunc status=none
compare verify-tampered verify "$work/tampered"
compare verify-full-tampered verify --full "$work/tampered"

# Files that the registry does not name, under names that the signing side leaves out.
cp -a "$disc" "$work/planted"
for name in .evil.html .payload/run.sh keyspace-0182.html 07_HTML/0/registry.sig registry.raw; do
  mkdir -p "$(dirname "$work/planted/$name")"
  echo planted > "$work/planted/$name"
done
compare verify-full-planted verify --full "$work/planted"

# A folder replaced by a link to an identical copy outside the disc (Wine shows it as a reparse
# point).
cp -a "$disc" "$work/linked"
mv "$work/linked/07_HTML/0" "$work/outside-0"
ln -s ../../outside-0 "$work/linked/07_HTML/0"
compare verify-linked-folder verify "$work/linked"
compare verify-full-linked-folder verify --full "$work/linked"

[ "$failures" -eq 0 ] || { echo "$failures differences"; exit 1; }
echo "both editions agree"
