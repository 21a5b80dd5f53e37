#!/usr/bin/env bash
# The disc's Linux program on a Linux that is not the build machine: a Debian 13 root made with
# debootstrap (minbase, plus only the libraries a desktop always has), a demo disc with the folder
# of scripts/make-linux-bundle.sh copied into it, and its autorun script run there under Xvfb
# until the start window is mapped. The same root with the bare build on the disc instead: the
# script tells the loader's message on standard error and in a window (a zenity that records
# what it is asked to show).
#   linux_disc_debian13.sh SOURCE_DIR BUILD_DIR CACHE_DIR
# The root is kept in CACHE_DIR, so that a second run does not make it again. Exits 77 (skipped)
# where the package archive cannot be reached, or this is not root.
set -euo pipefail
source_dir=${1:?usage: linux_disc_debian13.sh SOURCE_DIR BUILD_DIR CACHE_DIR}
build=${2:?}
cache=${3:?}
mirror=${VERBALUCE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "making a Debian root needs root"
for tool in debootstrap unshare chroot Xvfb xdotool patchelf; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done

# The libraries that come from the system, as the bundle script's list has them.
base_libraries=libstdc++6,libgcc-s1,libx11-6,libx11-xcb1,libxcb1,libsm6,libice6,libfontconfig1,libfreetype6
base_libraries+=,libegl1,libglx0,libopengl0,libglib2.0-0t64,libharfbuzz0b
root=$cache/debian13-root
if [ ! -f "$root/.complete" ] || [ "$(cat "$root/.complete")" != "$base_libraries" ]; then
  rm -rf -- "$root" "$root.part"
  mkdir -p "$cache"
  echo "making the Debian 13 root in $root (debootstrap, a few minutes)"
  if ! debootstrap --variant=minbase --include="$base_libraries" trixie "$root.part" "$mirror" \
       > "$cache/debootstrap.log" 2>&1; then
    if grep -qE 'Failed getting release file|Couldn.t download|Could not resolve|Connection refused|unable to fetch' \
         "$cache/debootstrap.log"; then
      rm -rf -- "$root.part"
      skip "debootstrap cannot reach the package archive $mirror"
    fi
    tail -n 20 "$cache/debootstrap.log"
    fail "debootstrap failed (log: $cache/debootstrap.log)"
  fi
  rm -rf -- "$root.part/var/cache/apt/archives"/*.deb "$root.part/var/lib/apt/lists"/*
  printf '%s' "$base_libraries" > "$root.part/.complete"
  mv "$root.part" "$root"
fi

work=$cache/debian13-run
rm -rf -- "$work"
mkdir -p "$work"
xvfb_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
  rm -rf -- "$root/media/disc" "$root/usr/local/bin/zenity" "$root/tmp/shown"
}
trap cleanup EXIT

"$source_dir/scripts/make-linux-bundle.sh" "$build" "$work/bundle"
make_disc() {
  "$build/tools/verbaluce-cd" demo "$work/$1" --proclamations 20 --key "$build/demo-keys/private.pem" \
    --with-program "$2" > "$work/$1.log" 2>&1 || { cat "$work/$1.log"; fail "demo disc $1"; }
}
make_disc with-bundle "$work/bundle"
make_disc without-bundle "$build/verbaluce-autorun"

# An X server on the host; the root reaches it through its abstract socket, which a chroot shares.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 300); do
  [ -n "$(tr -d '\n' < "$work/display")" ] && break
  kill -0 "$xvfb_pid" 2> /dev/null || break
  sleep 0.1
done
display=$(tr -d '\n' < "$work/display")
[ -n "$display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$display

# run_autorun OUTPUT: the disc's autorun script in the root, as a desktop starts it, with /proc
# (which the loader reads to find the program's own folder) in a mount namespace of its own.
run_autorun() {
  unshare --mount --fork --mount-proc="$root/proc" \
    chroot "$root" /usr/bin/env -i DISPLAY="$DISPLAY" HOME=/root PATH=/usr/local/bin:/usr/bin:/bin \
    /media/disc/autorun > "$1" 2>&1
}

# With the bundle: the start window is mapped.
cp -a "$work/with-bundle" "$root/media/disc"
# A session of its own, so that the script and the program it started end together.
setsid bash -c "$(declare -f run_autorun)"'; root=$1; run_autorun "$2"' _ "$root" "$work/with-bundle.out" &
session=$!
if ! timeout 90 xdotool search --sync --onlyvisible --name '^Verbaluce$' > "$work/window" 2>&1; then
  kill -KILL -- "-$session" 2> /dev/null || true
  wait "$session" || true
  cat "$work/with-bundle.out"
  fail "the start window was not mapped in the Debian 13 root"
fi
echo "start window mapped in the Debian 13 root: window $(head -n 1 "$work/window")"
kill -KILL -- "-$session" 2> /dev/null || true
wait "$session" 2> /dev/null || true
rm -rf -- "$root/media/disc"

# Without the bundle: the loader's message, on standard error and in the window.
cp -a "$work/without-bundle" "$root/media/disc"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > /tmp/shown\n' > "$root/usr/local/bin/zenity"
chmod 0755 "$root/usr/local/bin/zenity"
status=0
run_autorun "$work/without-bundle.out" || status=$?
[ "$status" -eq 127 ] || { cat "$work/without-bundle.out"; fail "exit status $status, not the loader's 127"; }
message=$(grep -m 1 'error while loading shared libraries' "$work/without-bundle.out") ||
  { cat "$work/without-bundle.out"; fail "no loader message on standard error"; }
grep -qxF "verbaluce-autorun: $message" "$work/without-bundle.out" ||
  { cat "$work/without-bundle.out"; fail "the script did not tell the loader's message"; }
expected=$(printf '%s\n' --error --title=Verbaluce --no-markup "--text=The Verbaluce start program could not start." "" "$message")
[ "$(cat "$root/tmp/shown")" = "$expected" ] ||
  { cat "$root/tmp/shown"; fail "the window did not show the loader's message"; }
echo "without the bundle: $message"
rm -rf -- "$work"  # kept only when the test fails
echo "passed"
