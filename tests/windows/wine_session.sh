# Sourced by the Windows edition's tests that run programs under Wine (autorun_wine_test.sh,
# win32_views_test.sh): a virtual X screen of their own on a free display, a Wine prefix made once
# and prepared for the windows (Windows' faces, Wine drawing the frames, 96 DPI), and demo discs
# made by the Linux build's verbaluce-cd.
#   wine_session_start PREFIX HOST_BUILD_DIR WORK_DIR
# The Windows version that Wine shows the programs is VERBALUCE_WINE_VERSION (Wine's names: win7,
# win10, ...; default win10).
# Exit status 77 (the test cannot run, which fails it) when Wine, Xvfb, xdotool or the Linux build's
# tools are not at hand.
# A script may define session_failure (called by fail) and session_cleanup (called at the end).

wine=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
readonly screen_width=1280 screen_height=1024

skip() { echo "CANNOT RUN: $*"; exit 77; }

fail() {
  echo "FAIL: $*"
  declare -F session_failure > /dev/null && session_failure
  exit 1
}

# wait_until SECONDS COMMAND...: true once the command succeeds, polled every 100 ms.
wait_until() {
  local limit=$(($1 * 10)); shift
  local i
  for ((i = 0; i < limit; ++i)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# The Windows name of a path of the Linux file system, as Wine shows it (drive Z:).
win_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

set_dpi() { "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null; }

# make_demo_disc DIR [DEMO_ARGS...]: a signed demo disc of 300 proclamations.
make_demo_disc() {
  rm -rf "$1"
  "$cd_tool" demo "$@" --proclamations 300 > "$work/demo.log" 2>&1 || fail "no demo disc: $(cat "$work/demo.log")"
}

session_end() {
  declare -F session_cleanup > /dev/null && session_cleanup
  # The prefix's server ends by itself once its programs have gone.
  timeout 30 "$wineserver" -w 2> /dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null
}

wine_session_start() {
  local prefix=$1
  host_build=$2 work=$3
  cd_tool=$host_build/tools/verbaluce-cd
  screenshot_tool=$host_build/tests/tools/x11-screenshot
  for tool in "$wine" "$wineserver" "$cd_tool" "$screenshot_tool"; do
    [ -x "$tool" ] || skip "$tool is not there (build the Linux edition first)"
  done
  for tool in Xvfb xdotool unzip; do command -v "$tool" > /dev/null || skip "$tool is not installed"; done
  mkdir -p "$work"

  export WINEPREFIX=$prefix
  export WINEDEBUG=-all
  # No prompts for the .NET and HTML engines when the prefix is made.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  trap session_end EXIT

  local display_file=$work/xvfb.display
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset 3> "$display_file" \
    > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_until 15 test -s "$display_file" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -1 "$display_file")"

  # A 32-bit Windows, made anew where an earlier run left a 64-bit one.
  if [ ! -f "$WINEPREFIX/verbaluce-ready" ] || ! grep -qx '#arch=win32' "$WINEPREFIX/system.reg" 2> /dev/null; then
    rm -rf "$WINEPREFIX"
    WINEARCH=win32 "$wine" wineboot --init > "$work/wineboot.log" 2>&1 || fail "no Wine prefix: $(cat "$work/wineboot.log")"
    "$wineserver" -w
    # Wine's own faces of Windows' metrics (MS Sans Serif, Tahoma) where programs look for them,
    # and the metric twins of Arial and Times New Roman.
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2> /dev/null
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f > /dev/null
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' /d 'Liberation Serif' /f > /dev/null
    # There is no window manager: Wine draws the title bars and frames itself.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f > /dev/null
    "$wineserver" -w
    touch "$WINEPREFIX/verbaluce-ready"
  fi
  set_dpi 96
  local version=${VERBALUCE_WINE_VERSION:-win10}
  "$wine" reg add 'HKCU\Software\Wine' /v Version /d "$version" /f > /dev/null || fail "Wine does not take the version $version"
  local shown expected
  shown=$("$wine" cmd /c ver 2> /dev/null | tr -d '\r' | grep -v '^$')
  case $version in
    win7) expected=6.1 ;;
    win10) expected=10.0 ;;
    *) expected= ;;
  esac
  [ -z "$expected" ] || [[ $shown == *" $expected."* ]] || fail "Wine set to $version shows \"$shown\""
  echo "Wine as $version: $shown"
}
