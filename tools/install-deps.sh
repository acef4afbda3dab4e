#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine (run as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache clang lld
  juce-modules-source libgtest-dev libbenchmark-dev
  libsndfile1-dev libebur128-dev libxml2-dev
  xvfb xauth libxtst-dev ffmpeg sox lilv-utils valgrind python3-fonttools
  help2man man-db dpkg-dev file
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine64 wine
  libsoxr-dev slurm-wlm munge podman runc mmdebstrap uidmap chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # No sync after each file: a half-installed package after a crash is reinstalled anyway.
  apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi
