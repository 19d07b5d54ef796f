#!/usr/bin/env bash
# Runs the benchmarks on an optimised build and prints medians.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANITH_TESTS=OFF -DMORVANITH_BENCH=ON >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 4)" --target morvanith_bench
# The page's exercise figures, drawn frame by frame in chromium.
(cd web && node gallery/bench-figures.mjs)
exec build/release/bench/morvanith_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true "$@"
