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

# The core cross-built for Windows, its tests and the crash test under Wine,
# beside the Linux tests and below them in priority: most of the Linux tests'
# time goes to desktop tests that run one at a time and leave the cores idle.
windows_log=build/windows_tests.log
mkdir -p build
MV_JOBS=$jobs MV_TEST_JOBS=$test_jobs nice -n 10 bash scripts/windows_tests.sh >"$windows_log" 2>&1 &
windows_pid=$!
trap 'kill "$windows_pid" 2>/dev/null || true' EXIT

linux_log=build/linux_tests.log
set +e
(cd build/test && ctest --output-on-failure -j "$test_jobs" --timeout 600) 2>&1 | tee "$linux_log"
status=${PIPESTATUS[0]}
set -e

windows_status=0
wait "$windows_pid" || windows_status=$?
trap - EXIT
echo "---- the core on Windows (under Wine) ----"
cat "$windows_log"
[ "$windows_status" -eq 0 ] || { echo "the Windows build or its tests failed (status $windows_status)"; status=1; }
# The Linux tests' summary again, last, where a reader of the log looks.
echo "---- the Linux tests ----"
sed -n '/tests passed, /,$p' "$linux_log"
exit "$status"
