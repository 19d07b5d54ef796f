#!/usr/bin/env bash
# Runs the browser tests of web/e2e with node's test runner against the given
# bench executable, saving screenshots under the artifacts folder.
#   run_e2e.sh BENCH ARTIFACTS E2E_DIR
set -euo pipefail
bench=$1 artifacts=$2 e2e=$3

if [ ! -x /usr/bin/chromium ]; then
  echo "SKIPPED: /usr/bin/chromium is missing (scripts/setup.sh installs the chromium package)"
  exit 77
fi

mkdir -p "$artifacts"
export MV_PAGE_BENCH=$bench MV_ARTIFACTS=$artifacts
cd "$e2e"
exec node --test --test-reporter=spec ./*.test.mjs
