#!/usr/bin/env bash
# The Windows stage of the test command: builds the Windows x64 VST3, the info host and the
# zip with MinGW-w64 (tools/build-windows.sh), then runs the Wine tests in that tree against
# the Linux Release tree, which must be built already.
#   tools/run-windows-tests.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
linux=$(cd "${2:-$root/build}" && pwd)
source "$root/tools/stage-times.sh"

# The tests compare with this Linux tree.
bash "$root/tools/build-windows.sh" "$dir" -DHALVANE_LINUX_BUILD_DIR="$linux"
stage_end "windows build"
# One Xvfb display serves every Wine run; the prefix's Wine server ends before the display does.
export WINEPREFIX="$dir/wine-prefix"
(cd "$dir" && xvfb-run -a -s "-screen 0 1600x1200x24" bash -c \
  'status=0; ctest --output-on-failure -j1 -L windows || status=$?; wineserver -k 2> /dev/null; exit $status')
stage_end "windows tests"
