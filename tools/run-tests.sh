#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite: the Release build
# with every test (real hosts, renderer, soak, bounded fuzzing), then the suite again under
# AddressSanitizer with UndefinedBehaviorSanitizer, then the concurrency tests under
# ThreadSanitizer. HALVANE_SKIP_SANITIZERS=1 stops after the Release suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Compiler cache entries keyed on paths relative to the checkout (shared across clones).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

bash tools/install-deps.sh
start=$(date +%s)
bash tools/build.sh build -DCMAKE_BUILD_TYPE=Release
(cd build && ctest --output-on-failure -j1 --timeout 1800)
echo "release suite: $(($(date +%s) - start)) s"

if [ "${HALVANE_SKIP_SANITIZERS:-0}" != 1 ]; then
  bash tools/run-sanitizer-tests.sh "$root/build-asan"
  bash tools/run-tsan-tests.sh "$root/build-tsan"
fi
echo "whole suite: $(($(date +%s) - start)) s"
