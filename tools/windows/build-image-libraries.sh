#!/usr/bin/env bash
# build-image-libraries.sh DIR
# libpng and libjpeg-turbo for the Windows build, as static MinGW libraries under DIR/prefix,
# from Debian's own source packages: Debian's framework draws PNG and JPEG images with the
# system libraries, and only zlib is packaged for MinGW. A library already in the prefix is
# reused. Compiles under the build lock, like every build on this machine (the lock that
# HALVANE_BUILD_LOCK names, as tools/build.sh does, for a run that holds the machine's lock).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$dir/prefix
mkdir -p "$prefix/lib" "$prefix/include" "$dir/build"
source "$root/tools/build-lock.sh"
toolchain=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/MinGWToolchain.cmake" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev)

# source PACKAGE: the unpacked source folder, fetched once.
unpacked_source() {
  if ! ls -d "$dir/src/$1"-*/ > /dev/null 2>&1; then
    bash "$root/tools/windows/fetch-debian-source.sh" "$dir/src" "$1"
  fi
  ls -d "$dir/src/$1"-*/ | head -1
}

if [ ! -f "$prefix/lib/libpng16.a" ]; then
  png=$(unpacked_source libpng1.6)
  (exec 9>"$build_lock_file"; build_lock_take 9; bash -c '
    cmake -S "$1" -B "$2" "${@:4}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF > "$2.configure.log" &&
    cmake --build "$2" -j2 --target png_static' _ "$png" "$dir/build/png" "$prefix" "${toolchain[@]}")
  cp "$png"/png.h "$png"/pngconf.h "$dir/build/png/pnglibconf.h" "$prefix/include/"
  cp "$dir/build/png/libpng16.a" "$prefix/lib/"
fi

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
  jpeg=$(unpacked_source libjpeg-turbo)
  # No SIMD: its assembler (nasm) is not on the machine, and the editor decodes no JPEG.
  (exec 9>"$build_lock_file"; build_lock_take 9; bash -c '
    cmake -S "$1" -B "$2" "${@:4}" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
      -DCMAKE_C_FLAGS="-include $3" > "$2.configure.log" &&
    cmake --build "$2" -j2 --target jpeg-static' _ "$jpeg" "$dir/build/jpeg" "$root/cmake/windows/JpegBoolean.h" "${toolchain[@]}")
  # The framework's loader reads the library's internals too (it defines JPEG_INTERNALS).
  cp "$jpeg"/jpeglib.h "$jpeg"/jmorecfg.h "$jpeg"/jerror.h "$jpeg"/jpegint.h "$dir/build/jpeg/jconfig.h" "$prefix/include/"
  cp "$dir/build/jpeg/libjpeg.a" "$prefix/lib/"
fi
