#!/usr/bin/env bash
# Fuzzes setStateInformation for a bounded time:
#   run-state-fuzzer.sh SOURCE_DIR FUZZ_BUILD_DIR SEED_WRITER SECONDS
# Writes fresh saved states as seeds, builds state_fuzzer in FUZZ_BUILD_DIR with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (only that target and what it
# links), then fuzzes from those seeds and the stored states in tests/fuzz/corpus.
# Inputs the fuzzer finds worth keeping go to FUZZ_BUILD_DIR/corpus and are reused next time.
set -euo pipefail
root=$(cd "$1" && pwd)
fuzz=$2
writer=$3
seconds=$4

"$writer" "$fuzz/seeds"

bash "$root/tools/build.sh" "$fuzz" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DHALVANE_SANITIZER=address -DHALVANE_FUZZ=ON \
  "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link" "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" \
  -- state_fuzzer

mkdir -p "$fuzz/corpus"
cd "$fuzz"
# A fixed seed makes the run repeatable: a slower machine runs a prefix of the same mutations.
exec "$fuzz/tests/fuzz/state_fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 "$fuzz/corpus" "$fuzz/seeds" "$root/tests/fuzz/corpus"
