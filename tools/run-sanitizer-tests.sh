#!/usr/bin/env bash
# Builds every test program with AddressSanitizer and UndefinedBehaviorSanitizer in a tree of
# its own and runs the test suite there, then fuzzes the stored state with libFuzzer in the
# same tree. Needs what tools/install-deps.sh installs.
#   tools/run-sanitizer-tests.sh [BUILD_DIR]        (default: build-asan)
#
# The tree is built with clang: it compiles the framework in about half GCC's time with these
# sanitizers, and libFuzzer needs it. All code carries libFuzzer's coverage, so state_fuzzer is
# one more program linked to the plug-in code that the tests use.
#
# Left out of the test run, each for a reason:
#   soak  (label)  ten minutes of audio at four rates: about a minute in a Release build, far
#                  longer here, and its timing guard means nothing under a sanitizer. The other
#                  robustness tests cover the same calls under the sanitizers.
#   fuzz  (label)  state_fuzzer_bounded runs after the suite, in the environment libFuzzer
#                  expects, as a stage of its own.
#   editor_window  opens the plug-in's window in the framework's VST3 host window; on closing it,
#                  JUCE 7.0.5's XEmbedComponent runs a posted callback after deleting its Pimpl
#                  (heap-use-after-free at juce_linux_XEmbedComponent.cpp:546). The fault is in
#                  the hosting side of the framework, which the test uses as a DAW would; the
#                  plug-in's editor itself is covered by the editor and picture tests here.
# Tests run two at a time, one a core, as in the Release suite.
# The many-instance test plays 5 s instead of a minute (HALVANE_MANY_INSTANCES_SECONDS): the
# sanitizer checks every access of all 64 instances either way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-asan}
source "$root/tools/stage-times.sh"

# -O1 with line tables: fast enough to run the suite, exact enough for stack traces.
# Built through tools/build.sh, which holds the machine's build lock.
flags="-O1 -g1 -DNDEBUG"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_SANITIZER=address -DHALVANE_FUZZ=ON
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link" "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags")

# Only the test programs (and what they depend on: the plug-in formats they host, the tools
# they run), not the benchmarks.
mapfile -t targets < <(bash "$root/tools/build.sh" "$dir" "${options[@]}" -- help | awk '{ t = ($1 == "...") ? $2 : $1; sub(/:$/, "", t) } t ~ /_tests$/ { print t }' | sort -u)
echo "sanitizer build: ${targets[*]}"
bash "$root/tools/build.sh" "$dir" "${options[@]}" -- "${targets[@]}"
stage_end "asan build"
bash "$root/tools/build.sh" "$dir" "${options[@]}" -- state_fuzzer state_seed_writer
stage_end "fuzz build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/robustness/sanitizers/lsan.supp:print_suppressions=0"
export HALVANE_MANY_INSTANCES_SECONDS=5

cd "$dir"
ctest --output-on-failure -j2 --timeout 1800 -LE '^(soak|fuzz)$' -E '^editor_window$'
stage_end "asan tests"

# The fuzz test prints its run as a stage of its own.
env -u ASAN_OPTIONS -u UBSAN_OPTIONS -u LSAN_OPTIONS ctest --output-on-failure --timeout 600 -L '^fuzz$'
