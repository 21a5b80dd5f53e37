# Shared by ./run and ./test: installs the Debian packages the build needs when they are
# missing, and configures and builds a build folder. VERBALUCE_JOBS sets the number of parallel
# build and test jobs (default: the number of cores).

VERBALUCE_JOBS=${VERBALUCE_JOBS:-$(nproc)}

VERBALUCE_PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libfontconfig-dev libzip-dev libarchive-dev zlib1g-dev libssl-dev openssl libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  xdg-utils cups-client fonts-liberation2 fonts-wine zip unzip
  xvfb xdotool clang libclang-rt-14-dev xorriso fuse3 libfuse3-dev
  patchelf icu-devtools debootstrap
)

# What the Windows edition adds: the 32-bit cross compiler and its libraries (the MinGW-w64 zlib
# and libgcrypt packages carry the 32-bit archives too), GoogleTest's sources, 32-bit Wine (a
# package of the i386 architecture, ensure_windows_packages) and the faces Wine's windows are
# designed with.
VERBALUCE_WINDOWS_PACKAGES=(
  g++-mingw-w64-i686-posix libz-mingw-w64-dev libgcrypt-mingw-w64-dev googletest
  wine32 fonts-wine xvfb xdotool
)
# The 32-bit loader of Wine, which runs the Windows edition's programs.
VERBALUCE_WINE=/usr/lib/wine/wine

# ensure_packages [PACKAGE...]: the build's packages (or the ones named) that are missing.
ensure_packages() {
  local missing=()
  local wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${VERBALUCE_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ensure_windows_packages: the Windows edition's packages; 32-bit Wine is a package of the i386
# architecture, which dpkg is told about first when it does not know it yet.
ensure_windows_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture for 32-bit Wine"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  # A package newly named by the architecture needs a fresh list: ensure_packages updates it.
  ensure_packages "${VERBALUCE_WINDOWS_PACKAGES[@]}"
}

# run_ctest DIR JOBS: the tests of a build folder, those labelled "timing" (bounds of wall-clock
# or CPU time) after the others and one at a time, so that the others' load cannot push them past
# a bound. Fails when a test of either part failed.
run_ctest() {
  local dir=$1 jobs=$2 status=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE timing || status=$?
  ctest --test-dir "$dir" --output-on-failure -L timing || status=$?
  return "$status"
}

# configure DIR [cmake options...]
configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
}

# configure_and_build DIR [cmake options...]: everything, the tests and benchmarks included.
configure_and_build() {
  configure "$@"
  cmake --build "$1" -j "$VERBALUCE_JOBS"
}

# configure_and_build_targets DIR TARGET...: only the targets and what they are made from.
configure_and_build_targets() {
  local dir=$1; shift
  configure "$dir"
  cmake --build "$dir" -j "$VERBALUCE_JOBS" --target "$@"
}

# run_tsan_suite DIR JOBS: builds the threaded tests with ThreadSanitizer (clang, no Qt) and runs
# the tests labelled "threads". A report of the sanitizer fails its test. Where the kernel's
# address randomisation leaves no room for the sanitizer's fixed memory layout, the tests run
# with it turned off.
run_tsan_suite() {
  local dir=$1 jobs=$2
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DVERBALUCE_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  # Only the threaded tests are built: the tests/FOLDER/*_mt_test.cpp files form the target
  # FOLDER_mt_tests. The window tests need Qt, which this build leaves out.
  local -a targets=()
  local folder
  for folder in tests/*/; do
    folder=$(basename "$folder")
    [ "$folder" != ui ] || continue
    compgen -G "tests/$folder/*_mt_test.cpp" > /dev/null || continue
    targets+=("${folder}_mt_tests")
  done
  [ ${#targets[@]} -gt 0 ] || { echo "ThreadSanitizer: no threaded tests"; return 0; }
  cmake --build "$dir" -j "$VERBALUCE_JOBS" --target "${targets[@]}"
  local -a prefix=()
  if ! tsan_runs_here "$dir"; then
    prefix=(setarch "$(uname -m)" -R)
    echo "ThreadSanitizer: running with address randomisation turned off"
  fi
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}" \
    "${prefix[@]}" ctest --test-dir "$dir" -L threads --output-on-failure -j "$jobs"
}

# True when a small ThreadSanitizer program starts under the current address randomisation.
tsan_runs_here() {
  local probe="$1/tsan-probe"
  [ -x "$probe" ] || echo 'int main() { return 0; }' | clang++ -x c++ -fsanitize=thread - -o "$probe" || return 1
  local i
  for i in 1 2 3 4 5; do "$probe" > /dev/null 2>&1 || return 1; done
}

# run_windows_suite DIR JOBS: cross-builds the Windows edition into DIR and runs its tests under
# Wine: a prefix of its own under DIR, Wine's messages off, and a private virtual X display for
# the window tests. The Linux build in build/ provides the host tools (the mastering tool that
# makes the test discs, the program that paints the artwork, the log viewer whose lines the
# Windows viewer's are compared with, the window tests' screenshot tool).
run_windows_suite() {
  local dir=$1 jobs=$2
  ensure_windows_packages
  cmake -S . -B build -G Ninja > build.configure.log 2>&1 || { cat build.configure.log; return 1; }
  cmake --build build -j "$VERBALUCE_JOBS" --target verbaluce-cd verbaluce-dbgview verbaluce-make-artwork x11-screenshot
  # Both editions trust the same demo key unless the settings name a key.
  if [ ! -d "$dir/demo-keys" ] && [ -d build/demo-keys ]; then
    mkdir -p "$dir"
    cp -a build/demo-keys "$dir/"
  fi
  # CMake keeps the compiler of a folder's first configure: a folder made for another target (the
  # earlier 64-bit edition) is configured afresh.
  local triple
  triple=$(sed -n 's/^set(VERBALUCE_MINGW_TRIPLE \(.*\))$/\1/p' cmake/toolchain-mingw64.cmake)
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q -- "$triple" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVERBALUCE_HOST_BUILD_DIR="$PWD/build" "${VERBALUCE_WINDOWS_CMAKE_ARGS[@]}" \
    > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$VERBALUCE_JOBS"

  export WINEPREFIX=$PWD/$dir/wine-prefix WINEDEBUG=-all
  # Xvfb picks a free display and names it once it takes connections: a window test started
  # before that would find no display. It never resets: a server resets when its last client
  # goes, and a client that connects meanwhile may be refused (about once in 200 connections).
  local display_file=$dir/xvfb.display
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$display_file" > "$dir/xvfb.log" 2>&1 &
  local xvfb=$! waited=0
  # Whichever way the run ends (a step that fails, an interrupt), the display and the Wine server
  # end with it.
  trap "stop_windows_session $xvfb" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  while [ ! -s "$display_file" ] && [ "$waited" -lt 150 ] && kill -0 "$xvfb" 2> /dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
    end_windows_session "$xvfb"
    return 1
  fi
  export DISPLAY=":$(head -1 "$display_file")"
  # The prefix is made with the display at hand: the desktop that Wine starts while it makes the
  # prefix outlives it, and one made without a display would give the tests no windows.
  # A Wine server left from an interrupted run would still talk to that run's display.
  timeout 30 /usr/lib/wine/wineserver -k > /dev/null 2>&1 || true
  # The prefix is a 32-bit Windows; one of an earlier 64-bit build is made anew.
  if [ -f "$WINEPREFIX/system.reg" ] && ! grep -qx '#arch=win32' "$WINEPREFIX/system.reg"; then
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Preparing the Wine prefix $WINEPREFIX"
    WINEARCH=win32 timeout 300 "$VERBALUCE_WINE" wineboot --init > "$dir/wineboot.log" 2>&1 || true
  fi
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=$?
  end_windows_session "$xvfb"
  return "$status"
}

# stop_windows_session XVFB_PID: ends the Wine server of WINEPREFIX and then the virtual display.
stop_windows_session() {
  timeout 30 /usr/lib/wine/wineserver -k > /dev/null 2>&1 || true
  kill "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}

# end_windows_session XVFB_PID: the same at the end of a run, which no longer needs the traps.
end_windows_session() {
  trap - EXIT INT TERM
  stop_windows_session "$1"
}
