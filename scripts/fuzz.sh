#!/usr/bin/env bash
# libFuzzer targets of the core's readers and parsers (clang, AddressSanitizer
# and UBSan), built into build/fuzz.
#
#   bash scripts/fuzz.sh TARGET SECONDS   run one target that long (corpus and
#                                         findings in build/fuzz/runs/TARGET)
#   bash scripts/fuzz.sh all SECONDS      each target in turn
#   bash scripts/fuzz.sh --build          only build them (the test command does,
#                                         after scripts/setup.sh)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

jobs=${MV_JOBS:-$(nproc 2>/dev/null || echo 4)}
build() {
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DMORVANITH_FUZZ=ON >/dev/null
  cmake --build build/fuzz -j "$jobs" --target fuzzers
}

case "${1:-}" in
  --build)
    build
    exit 0
    ;;
  ""|-h|--help)
    sed -n '2,10p' "$0"
    exit 2
    ;;
esac

target=$1
seconds=${2:-60}
bash scripts/setup.sh
build >/dev/null
targets=$(sed -n '/set(MV_FUZZ_TARGETS/,/)/p' tests/fuzz/targets.cmake | tr -d '()' | sed 's/set MV_FUZZ_TARGETS//')
if [ "$target" = all ]; then
  status=0
  for t in $targets; do
    bash tests/fuzz/run_fuzz.sh "build/fuzz/tests/fuzz/$t" "$seconds" "build/fuzz/runs/$t" || status=1
  done
  exit $status
fi
if ! grep -qw -- "$target" <<<"$targets"; then
  echo "unknown target $target; one of:" $targets >&2
  exit 2
fi
exec bash tests/fuzz/run_fuzz.sh "build/fuzz/tests/fuzz/$target" "$seconds" "build/fuzz/runs/$target"
