#!/usr/bin/env bash
# ICU's data, 30 MB in full, down to the items that the programs take from it: the converter of
# windows-1252 and the alias table that finds it by that name. The case mapping and the
# normalization run on ICU's built-in tables, and Qt reads nothing of the data for the start
# program (its own Unicode tables, the system's time zones).
#   reduce-icu-data.sh LIBICUDATA OUT.S
# reads the data package out of the shared library LIBICUDATA (libicudata.so.NN) and writes the
# reduced package as assembly (GNU as) that defines the library's entry point, icudtNN_dat: a
# library of the same name made from it, or a program linked with it, finds the data where ICU
# looks for it. Needs binutils and icupkg and genccode (package icu-devtools).
set -euo pipefail
lib=${1:?usage: reduce-icu-data.sh LIBICUDATA OUT.S}
out=${2:?usage: reduce-icu-data.sh LIBICUDATA OUT.S}
die() { echo "reduce-icu-data.sh: $*" >&2; exit 2; }
ICU_DATA_ITEMS=(cnvalias.icu ibm-5348_P100-1997.cnv)

read -r address size symbol < <(nm -D -S --defined-only "$lib" | awk '$4 ~ /^icudt[0-9]+_dat$/ { print $1, $2, $4 }') ||
  die "$lib has no ICU data entry point"
version=${symbol#icudt}
version=${version%_dat}
package=icudt${version}l
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
section=$(objdump -h "$lib" | awk '$2 == ".rodata" { print $4 }')
objcopy -O binary --only-section=.rodata "$lib" "$work/rodata"
dd if="$work/rodata" of="$work/$package.dat" bs=64K iflag=skip_bytes,count_bytes \
  skip=$((0x$address - 0x$section)) count=$((0x$size)) status=none
printf '%s\n' "${ICU_DATA_ITEMS[@]}" > "$work/items.txt"
mkdir "$work/items" "$work/reduced"
icupkg -x "$work/items.txt" -d "$work/items" "$work/$package.dat"
icupkg -a "$work/items.txt" -s "$work/items" new "$work/reduced/$package.dat"
genccode -e "icudt$version" -a gcc -d "$work/reduced" "$work/reduced/$package.dat" > /dev/null
mv -- "$work/reduced/${package}_dat.S" "$out"
