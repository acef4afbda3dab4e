#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite: the Release build
# with every test (real hosts, renderer, soak), catalogue workers killed, on a Slurm cluster and
# in the container image, then the suite again under AddressSanitizer with
# UndefinedBehaviorSanitizer followed by the bounded fuzzing of the stored state in that tree,
# then the concurrency tests under ThreadSanitizer. Ends with one line per stage and its
# seconds. HALVANE_SKIP_SANITIZERS=1 stops after the Release suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Compiler cache entries keyed on paths relative to the checkout (shared across clones).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
source tools/stage-times.sh
export HALVANE_STAGE_TIMES="$root/stage-times.txt"
: > "$HALVANE_STAGE_TIMES"
start=$stage_started
report() {
  echo "stages:"
  sed 's/^/  /' "$HALVANE_STAGE_TIMES"
  echo "whole suite: $(($(date +%s) - start)) s"
}
trap report EXIT

bash tools/install-deps.sh
stage_end "packages"
bash tools/build.sh build -DCMAKE_BUILD_TYPE=Release
stage_end "release build"
# Two tests at a time, one a core: tests that must have the machine to themselves (the package
# install, the soak's timing) are marked to run alone, and pictures are drawn once by a test
# that their checks require.
(cd build && ctest --output-on-failure -j2 --timeout 1800 -LE '^(browser|cluster)$')
stage_end "release tests"
# The QC pages loaded by headless Chromium, checked against the JSON reports.
(cd build && ctest --output-on-failure -L '^browser$')
stage_end "browser tests"
# Catalogue workers as clusters run them, in that tree: stages "partial files", "slurm array"
# and "container image".
bash tools/run-cluster-tests.sh "$root/build"

# The Windows x64 build, tested under Wine against the Release tree; stages "windows build"
# and "windows tests".
bash tools/run-windows-tests.sh "$root/build-windows" "$root/build"

if [ "${HALVANE_SKIP_SANITIZERS:-0}" != 1 ]; then
  bash tools/run-sanitizer-tests.sh "$root/build-asan"
  bash tools/run-tsan-tests.sh "$root/build-tsan"
fi
