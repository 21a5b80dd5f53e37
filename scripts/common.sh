# Shared by ./run and ./test: installs the Debian packages the build needs when they are
# missing, and configures and builds a build folder.

VERBALUCE_PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libzip-dev libssl-dev openssl libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  xdg-utils cups-client fonts-liberation2 zip unzip
  xvfb xdotool clang libclang-rt-14-dev xorriso
)

ensure_packages() {
  local missing=()
  for p in "${VERBALUCE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$(nproc)"
}
