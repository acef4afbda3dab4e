#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh BUILD_DIR [cmake options...] [-- targets...]
# Builds take a lock so that two of them never share the machine's two cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
opts=(); targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  opts+=("$1"); shift
done
# Compiler cache entries are keyed on paths relative to the checkout, so that a fresh clone
# elsewhere (as CI makes) reuses what earlier builds compiled. Precompiled headers are cached
# too: their use is keyed on the header's contents, not on its time stamps.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# HALVANE_BUILD_LOCK names another lock, for a run that holds the machine's lock itself (a
# timed cold run of the whole test command, say).
source "$root/tools/build-lock.sh"
exec 9>"$build_lock_file"
build_lock_take 9
mkdir -p "$dir"
# New trees build with Ninja, which keeps both cores busy across targets; a tree made
# earlier keeps the generator it was made with.
generator=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja > /dev/null; then generator=(-G Ninja); fi
cmake -S "$root" -B "$dir" "${generator[@]}" "${opts[@]}" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
if [ ${#targets[@]} -eq 0 ]; then
  cmake --build "$dir" -j2
elif grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
  cmake --build "$dir" -j2 --target "${targets[@]}"
else
  # Make builds a dependency that several targets share once per target when they are
  # built together, so they are built one after the other there.
  for t in "${targets[@]}"; do cmake --build "$dir" -j2 --target "$t"; done
fi
