#!/usr/bin/env bash
# Builds Morvanith and runs every test (installing what is missing first).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
bash scripts/setup.sh

# MV_JOBS caps the build's parallel jobs on a shared machine; MV_TEST_JOBS the tests'.
jobs=${MV_JOBS:-$(nproc 2>/dev/null || echo 4)}
test_jobs=${MV_TEST_JOBS:-$jobs}

# The libFuzzer targets (clang) in build/fuzz; the tests smoke-run each.
MV_JOBS=$jobs bash scripts/fuzz.sh --build

# The tests run under AddressSanitizer and UBSan.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANITH_SANITIZE=ON \
      -DMORVANITH_TESTS=ON -DMORVANITH_BENCH=OFF -DMORVANITH_FUZZ_DIR="$here/build/fuzz" >/dev/null
cmake --build build/test -j "$jobs"

# The optimised build, its tests and the benchmarks must build too (g++'s
# warnings differ at -O3).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANITH_TESTS=ON \
      -DMORVANITH_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"

# The core cross-built for Windows, its tests and the crash test under Wine.
MV_JOBS=$jobs MV_TEST_JOBS=$test_jobs bash scripts/windows_tests.sh

cd build/test
ctest --output-on-failure -j "$test_jobs" --timeout 600
