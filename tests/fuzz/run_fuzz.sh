#!/usr/bin/env bash
# Runs one libFuzzer target for a while and says what came of it.
#
#   run_fuzz.sh BINARY SECONDS WORK_DIR
#
# The corpus grows in WORK_DIR/corpus (seeded from tests/fuzz/seeds/<target>),
# findings land in WORK_DIR/findings. Exits non-zero on a finding.
set -uo pipefail
bin=$1
seconds=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
name=$(basename "$bin")
mkdir -p "$work/corpus" "$work/findings"
seeds="$here/seeds/$name"
[ -d "$seeds" ] || seeds=""

log="$work/last-run.log"
"$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -dict="$here/json.dict" -artifact_prefix="$work/findings/" \
       "$work/corpus" ${seeds:+"$seeds"} >"$log" 2>&1
status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
findings=$(find "$work/findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
corpus=$(find "$work/corpus" -maxdepth 1 -type f | wc -l)
echo "$name: ${runs:-0} executions in ${seconds} s, corpus ${corpus}, findings ${findings}"
if [ "$status" -ne 0 ]; then
  # What went wrong, for the log of whoever ran it.
  grep -E 'ERROR|property failed|SUMMARY|Test unit written' "$log" | head -20
  echo "$name: libFuzzer ended with status $status (full log: $log)"
fi
exit "$status"
