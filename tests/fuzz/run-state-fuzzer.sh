#!/usr/bin/env bash
# Fuzzes setStateInformation for a bounded time:
#   run-state-fuzzer.sh SOURCE_DIR FUZZER SEED_WRITER SECONDS WORK_DIR
# Writes fresh saved states as seeds, then fuzzes from those seeds and the stored states in
# tests/fuzz/corpus. FUZZER is state_fuzzer of the AddressSanitizer tree (libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer). Inputs the fuzzer finds worth keeping go
# to WORK_DIR/corpus and are reused next time.
set -euo pipefail
root=$(cd "$1" && pwd)
source "$root/tools/stage-times.sh"
fuzzer=$2
writer=$3
seconds=$4
work=$5

mkdir -p "$work/corpus"
"$writer" "$work/seeds"
cd "$work"
# A fixed seed makes the run repeatable: a slower machine runs a prefix of the same mutations.
"$fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 "$work/corpus" "$work/seeds" "$root/tests/fuzz/corpus"
stage_end "fuzz run"
