#!/usr/bin/env bash
# The self-contained Linux folder of scripts/make-linux-bundle.sh, made from the build: every ELF
# file stripped and finding its libraries relative to its own place, every library the program
# and its plugins need either in the folder or on the system's list, the design faces and qt.conf
# beside the program, and, with the folder's reduced ICU data, the same code page and case
# mapping for every byte and code unit as with the library's full data.
#   linux_bundle.sh SOURCE_DIR BUILD_DIR CODEPAGE_TABLE WORK_DIR
set -euo pipefail
source_dir=${1:?usage: linux_bundle.sh SOURCE_DIR BUILD_DIR CODEPAGE_TABLE WORK_DIR}
build=${2:?}
table=${3:?}
work=${4:?}
fail() { echo "FAILED: $*"; exit 1; }

rm -rf -- "$work"
mkdir -p "$work"
bundle=$work/bundle
"$source_dir/scripts/make-linux-bundle.sh" "$build" "$bundle"

for file in "$bundle/verbaluce-autorun" "$bundle"/lib/*.so* "$bundle"/plugins/*/*.so; do
  sections=$(readelf -S -W "$file")
  ! grep -qE ' \.(symtab|debug_[a-z]+) ' <<< "$sections" || fail "$file is not stripped"
  rpath=$(patchelf --print-rpath "$file")
  case $file in
    "$bundle/verbaluce-autorun") want='$ORIGIN/lib' ;;
    "$bundle"/lib/*) want='$ORIGIN' ;;
    *) want='$ORIGIN/../../lib' ;;
  esac
  [ "$rpath" = "$want" ] || fail "$file searches '$rpath', not '$want'"
done

# Each library the program and its plugins load comes from the folder, but the system's.
for file in "$bundle/verbaluce-autorun" "$bundle"/plugins/*/*.so; do
  resolved=$(env -u LD_LIBRARY_PATH ldd "$file")
  ! grep -q 'not found' <<< "$resolved" || fail "$file: $(grep 'not found' <<< "$resolved")"
  for lib in "$bundle"/lib/*; do
    path=$(awk -v name="$(basename "$lib")" '$1 == name && $2 == "=>" { print $3 }' <<< "$resolved")
    [ -z "$path" ] || [ "$(realpath "$path")" = "$(realpath "$lib")" ] ||
      fail "$file takes $(basename "$lib") from $path"
  done
done
for lib in libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6 libQt6XcbQpa.so.6 libicuuc.so.72 libicudata.so.72 \
           libxcb-icccm.so.4 libxkbcommon-x11.so.0; do
  [ -f "$bundle/lib/$lib" ] || fail "no $lib in the folder"
done
for lib in libc.so.6 libstdc++.so.6 libX11.so.6 libxcb.so.1 libfontconfig.so.1 libfreetype.so.6 libglib-2.0.so.0 \
           libharfbuzz.so.0 libEGL.so.1; do
  [ ! -e "$bundle/lib/$lib" ] || fail "$lib, which the system provides, is in the folder"
done
for file in qt.conf plugins/platforms/libqxcb.so plugins/imageformats/libqjpeg.so; do
  [ -f "$bundle/$file" ] || fail "no $file in the folder"
done
if [ -d /usr/share/wine/fonts ]; then
  for face in ms_sans_serif.ttf tahoma.ttf tahomabd.ttf; do
    cmp -s "/usr/share/wine/fonts/$face" "$bundle/fonts/$face" || fail "no design face $face in the folder"
  done
fi

# The reduced ICU data: the same results as the full data, and much smaller.
LD_LIBRARY_PATH=$bundle/lib ldd "$table" | grep -qF "libicudata.so.72 => $bundle/lib/libicudata.so.72" ||
  fail "the table program does not take the folder's ICU data"
env -u LD_LIBRARY_PATH "$table" > "$work/full.txt"
LD_LIBRARY_PATH=$bundle/lib "$table" > "$work/reduced.txt"
[ "$(wc -l < "$work/full.txt")" -eq $((255 + 65535)) ] || fail "the table has $(wc -l < "$work/full.txt") lines"
cmp -s "$work/full.txt" "$work/reduced.txt" ||
  fail "the folder's ICU data gives other results: $(diff "$work/full.txt" "$work/reduced.txt" | head -n 5)"
data_size=$(stat -c %s "$bundle/lib/libicudata.so.72")
[ "$data_size" -lt 1000000 ] || fail "the folder's ICU data has $data_size bytes"
echo "folder: $(du -sb "$bundle" | cut -f1) bytes; ICU data $data_size bytes"
rm -rf -- "$work"  # kept only when the test fails
echo "passed"
