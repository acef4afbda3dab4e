#!/usr/bin/env bash
# Builds the concurrency tests with ThreadSanitizer in a tree of their own and runs them:
# the audio thread against the editor, the preset watcher, the slots and the host's state
# calls, many instances on two threads, and the processor's own state concurrency tests
# (StateConcurrency), all in concurrency_tests. Needs what tools/install-deps.sh installs.
#   tools/run-tsan-tests.sh [BUILD_DIR]        (default: build-tsan)
# The many-instance test plays 2 s instead of a minute (HALVANE_MANY_INSTANCES_SECONDS): every
# shared access shows in the first blocks already.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-tsan}
source "$root/tools/stage-times.sh"

# Built through tools/build.sh, which holds the machine's build lock, with clang: it compiles
# the framework with ThreadSanitizer in well under GCC's time.
flags="-O1 -g1 -DNDEBUG"
bash "$root/tools/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_SANITIZER=thread \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" -- concurrency_tests
stage_end "tsan build"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/robustness/sanitizers/tsan.supp"
export HALVANE_MANY_INSTANCES_SECONDS=2

cd "$dir"
ctest --output-on-failure -j1 --timeout 1800 -R '^(AudioThreadConcurrency|StateConcurrency|ManyInstances)\.'
stage_end "tsan tests"
