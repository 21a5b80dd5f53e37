#!/usr/bin/env bash
# The Win32 views' tests (win32_views_test.exe, GoogleTest) under Wine, in the root folder of a
# demo disc, on a virtual X screen of their own.
#   win32_views_test.sh TESTS.exe PREFIX HOST_BUILD_DIR WORK_DIR [GTEST OPTIONS...]
# Exit status: the tests' (0 when all passed), 77 (a failure too) when Wine, Xvfb or the Linux
# build's tools are not at hand.
set -uo pipefail

tests=$1 prefix=$2 host_build=$3 work=$4
shift 4
source "$(dirname "$0")/wine_session.sh"
[ -f "$tests" ] || skip "$tests is not built"

wine_session_start "$prefix" "$host_build" "$work"
disc=$work/disc
make_demo_disc "$disc"
cp "$tests" "$disc/win32_views_test.exe"
cd "$disc" && "$wine" ./win32_views_test.exe "$@"
