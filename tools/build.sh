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
# elsewhere (as CI makes) reuses what earlier builds compiled.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
exec 9>/tmp/halvane-build.lock
flock 9
mkdir -p "$dir"
cmake -S "$root" -B "$dir" "${opts[@]}" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
if [ ${#targets[@]} -gt 0 ]; then
  for t in "${targets[@]}"; do cmake --build "$dir" -j2 --target "$t"; done
else
  cmake --build "$dir" -j2
fi
