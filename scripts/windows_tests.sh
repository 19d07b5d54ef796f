#!/usr/bin/env bash
# The core and its tests cross-built for Windows (mingw-w64) in build/windows
# and run under Wine, in a Wine prefix of their own, with the crash test.
# The test command runs this; MV_JOBS and MV_TEST_JOBS cap the jobs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
jobs=${MV_JOBS:-$(nproc 2>/dev/null || echo 4)}
test_jobs=${MV_TEST_JOBS:-$jobs}

# -O1 without debug information: unoptimised objects are so large that the
# static link of the tests took two minutes alone.
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE= \
      -DCMAKE_CXX_FLAGS=-O1 -DMORVANITH_PAGE=OFF -DMORVANITH_TESTS=ON >/dev/null
cmake --build build/windows -j "$jobs"

# One Wine server for the whole run (each test is a process of its own), and
# the prefix set up once; no window, no tray, no diagnostics.
export WINEPREFIX="$here/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
wineserver=/usr/lib/wine/wineserver
mkdir -p "$WINEPREFIX"
# (An earlier run's server may still be there: then it is that one.)
"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1

cd build/windows
ctest --output-on-failure -j "$test_jobs" --timeout 600
