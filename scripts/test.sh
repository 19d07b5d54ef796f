#!/usr/bin/env bash
# Builds Morvanith and runs every test (installing what is missing first).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)

# The tests run under AddressSanitizer and UBSan.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANITH_SANITIZE=ON \
      -DMORVANITH_TESTS=ON -DMORVANITH_BENCH=OFF >/dev/null
cmake --build build/test -j "$jobs"

# The optimised build, its tests and the benchmarks must build too (g++'s
# warnings differ at -O3).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANITH_TESTS=ON \
      -DMORVANITH_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"

cd build/test
ctest --output-on-failure -j "$jobs" --timeout 600
