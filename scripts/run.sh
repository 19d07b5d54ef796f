#!/usr/bin/env bash
# Builds Morvanith (installing what is missing first) and starts it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANITH_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 4)" --target morvanith
exec build/release/src/app/morvanith "$@"
