#!/usr/bin/env bash
# Long runs of the stores' crash test: a child process saving the four stores
# in a loop is SIGKILLed at random moments, KILLS times (default 1000), and
# every store is checked after each kill. SEED repeats a run.
#
#   bash scripts/crashtest.sh [KILLS] [SEED]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
bash scripts/setup.sh

kills=${1:-1000}
jobs=${MV_JOBS:-$(nproc 2>/dev/null || echo 4)}

# The test build (AddressSanitizer and UBSan), as the test command uses it.
if [ ! -f build/test/build.ninja ]; then
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANITH_SANITIZE=ON \
        -DMORVANITH_TESTS=ON -DMORVANITH_BENCH=OFF >/dev/null
fi
cmake --build build/test -j "$jobs" --target store_crashtest >/dev/null
exec build/test/tests/crash/store_crashtest "$kills" ${2:+"$2"}
