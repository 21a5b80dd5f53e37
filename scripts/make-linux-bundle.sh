#!/usr/bin/env bash
# Makes the self-contained Linux folder of the start program from a build, the folder that
# `verbaluce-cd demo --with-program FOLDER` puts on a disc (as its folder linux/):
#   scripts/make-linux-bundle.sh BUILD_DIR FOLDER
# FOLDER (made anew) holds
#   verbaluce-autorun             the program
#   lib/                          the libraries a desktop does not always have: Qt, the libraries
#                                 of its xcb platform plugin, ICU (with only the data the program
#                                 uses), crypto, ...
#   plugins/platforms/libqxcb.so  the X11 platform plugin; plugins/imageformats/libqjpeg.so for
#                                 the cover picture
#   fonts/                        the design faces the program loads (from fonts-wine)
#   qt.conf                       points Qt at plugins/ and at nothing of an installed Qt
# every ELF file stripped, each finding its libraries relative to its own place ($ORIGIN).
# What every Linux desktop has comes from the system (the SYSTEM list below): the C and C++
# runtime, X11 and libxcb, fontconfig, freetype, GL, glib and harfbuzz, with what they bring.
# The oldest glibc the folder runs on is printed at the end: the highest symbol version that the
# program and its libraries ask of it.
set -euo pipefail
build=${1:?usage: make-linux-bundle.sh BUILD_DIR FOLDER}
out=${2:?usage: make-linux-bundle.sh BUILD_DIR FOLDER}
program=$build/verbaluce-autorun
die() { echo "make-linux-bundle.sh: $*" >&2; exit 2; }
[ -x "$program" ] || die "$program is not built"
for tool in patchelf strip ldd objdump objcopy nm icupkg genccode cc; do
  command -v "$tool" > /dev/null || die "$tool is missing (packages patchelf, binutils, libc-bin, icu-devtools, gcc)"
done
qmake=$(command -v qmake6 || echo /usr/lib/qt6/bin/qmake6)
plugins=${VERBALUCE_QT_PLUGINS:-$("$qmake" -query QT_INSTALL_PLUGINS 2> /dev/null || true)}
[ -f "$plugins/platforms/libqxcb.so" ] || die "no Qt xcb platform plugin under '$plugins' (set VERBALUCE_QT_PLUGINS)"
faces=/usr/share/wine/fonts

# Libraries that the system provides, by soname, with the libraries that only they need.
SYSTEM='^(ld-linux.*|linux-vdso.*|libc|libm|libdl|libpthread|librt|libresolv|libutil|libmvec'
SYSTEM+='|libstdc\+\+|libgcc_s'
SYSTEM+='|libX11|libX11-xcb|libXau|libXdmcp|libXext|libXrender|libSM|libICE|libuuid|libbsd|libmd|libxcb'
SYSTEM+='|libfontconfig|libexpat|libfreetype|libpng16|libbrotlicommon|libbrotlidec|libbz2'
SYSTEM+='|libEGL|libGL|libGLX|libGLdispatch|libOpenGL'
SYSTEM+='|libglib-2\.0|libgobject-2\.0|libgio-2\.0|libgmodule-2\.0|libgthread-2\.0|libpcre2-8|libffi'
SYSTEM+='|libmount|libblkid|libselinux|libharfbuzz|libgraphite2'
# zlib, zstd and systemd's library are on every system (its package tools use them); an older
# copy beside the program would be taken by system libraries that may need a newer one.
SYSTEM+='|libz|libzstd|libsystemd)\.so'

rm -rf -- "$out"
mkdir -p "$out/lib" "$out/plugins/platforms" "$out/plugins/imageformats" "$out/fonts"
cp "$program" "$out/verbaluce-autorun"
cp "$plugins/platforms/libqxcb.so" "$out/plugins/platforms/"
[ -f "$plugins/imageformats/libqjpeg.so" ] && cp "$plugins/imageformats/libqjpeg.so" "$out/plugins/imageformats/"
roots=("$out/verbaluce-autorun" "$out"/plugins/*/*.so)

# Where the build's loader finds each library.
declare -A found=()
for file in "${roots[@]}"; do
  while read -r name arrow path _; do
    [ "$arrow" = "=>" ] && [ -f "$path" ] && found[$name]=$path
  done < <(ldd "$file")
done

# The libraries the roots need, and theirs, but the system's.
declare -A copied=()
queue=("${roots[@]}")
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for name in $(patchelf --print-needed "$file"); do
    [[ $name =~ $SYSTEM ]] && continue
    [ -n "${copied[$name]:-}" ] && continue
    [ -n "${found[$name]:-}" ] || die "$file needs $name, which the build's loader does not find"
    cp -L "${found[$name]}" "$out/lib/$name"
    chmod 0644 "$out/lib/$name"
    copied[$name]=1
    queue+=("$out/lib/$name")
  done
done

# ICU's data, 30 MB in full, down to the items that the program takes from it
# (scripts/reduce-icu-data.sh): a library of the same name and entry point holds the reduced package.
reduce_icu_data() {
  local lib=$1 version=${1##*.so.} work
  work=$(mktemp -d)
  "$(dirname "$0")/reduce-icu-data.sh" "$lib" "$work/data.S"
  cc -shared -Wl,-soname,"libicudata.so.$version" -Wl,-z,noexecstack -o "$lib" "$work/data.S"
  rm -rf -- "$work"
}
for file in "$out"/lib/libicudata.so.*; do
  [ -f "$file" ] && reduce_icu_data "$file"
done

# Stripped first: patchelf's changes are made last, so that nothing rewrites the file after them.
strip --strip-all "$out/verbaluce-autorun"
for file in "$out"/lib/*.so* "$out"/plugins/*/*.so; do
  strip --strip-unneeded "$file"
done
patchelf --set-rpath '$ORIGIN/lib' "$out/verbaluce-autorun"
for file in "$out"/lib/*.so*; do
  patchelf --set-rpath '$ORIGIN' "$file"
done
for file in "$out"/plugins/*/*.so; do
  patchelf --set-rpath '$ORIGIN/../../lib' "$file"
done

for face in ms_sans_serif.ttf tahoma.ttf tahomabd.ttf; do
  [ -f "$faces/$face" ] && cp "$faces/$face" "$out/fonts/"
done
printf '[Paths]\nPrefix = .\nPlugins = plugins\n' > "$out/qt.conf"

floor=$(for file in "$out/verbaluce-autorun" "$out"/lib/*.so* "$out"/plugins/*/*.so; do
          objdump -T "$file" | grep -o 'GLIBC_[0-9.]*' || true
        done | sort -u -V | tail -n 1)
echo "make-linux-bundle.sh: $out: $(du -sh "$out" | cut -f1), ${#copied[@]} libraries, needs ${floor/_/ } or later"
