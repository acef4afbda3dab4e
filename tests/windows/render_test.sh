#!/usr/bin/env bash
# The regression programme (bed only, stems, binaural monitor, ITU fold-down, LFE send,
# presets and bypass, each with parameters automated inside the run) rendered by the Windows
# build under Wine matches the Linux build within -120 dB on every channel, on each of the
# engine's instruction-set paths (MinGW builds the AVX2 and AVX-512 code with a stack of its
# own alignment rules). A path the processor lacks falls back to the widest one it has.
source "$(dirname "$0")/wine-support.sh"
linux_info --render "$linux_bundle" "$out/linux" > /dev/null || fail "render on Linux"
status=0
for path in default baseline avx2 avx512; do
  echo "engine path: $path"
  if [ "$path" = default ]; then unset HALVANE_ENGINE_PATH; else export HALVANE_ENGINE_PATH=$path; fi
  windows_info --render "$windows_bundle" "$out/windows-$path" > /dev/null || fail "render under Wine ($path)"
  if linux_info --compare-renders "$out/linux" "$out/windows-$path" -120; then
    echo "PASS: $path path within -120 dB of Linux"
  else
    echo "FAIL: $path path differs from Linux"; status=1
  fi
done
exit $status
