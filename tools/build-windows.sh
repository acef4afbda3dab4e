#!/usr/bin/env bash
# Builds the Windows x64 VST3 with MinGW-w64, the info host the Wine tests load it with, and
# the zip for users: tools/build-windows.sh [BUILD_DIR [CMAKE_OPTIONS...]] (default: build-windows).
# libpng and libjpeg-turbo are built from Debian's sources into BUILD_DIR/image-libraries
# once; later builds reuse them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
shift || true
bash "$root/tools/windows/build-image-libraries.sh" "$dir/image-libraries"
bash "$root/tools/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/MinGWToolchain.cmake" \
  -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
  -DHALVANE_IMAGE_LIBRARIES_PREFIX="$dir/image-libraries/prefix" "$@" \
  -- HalvaneUpmix_VST3 plugin-info halvane_windows_zip
