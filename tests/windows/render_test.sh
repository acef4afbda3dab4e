#!/usr/bin/env bash
# The regression programme (bed only, stems, binaural monitor, ITU fold-down, LFE send,
# presets and bypass, each with parameters automated inside the run) rendered by the Windows
# build under Wine matches the Linux build within -120 dB on every channel.
source "$(dirname "$0")/wine-support.sh"
linux_info --render "$linux_bundle" "$out/linux" || fail "render on Linux"
windows_info --render "$windows_bundle" "$out/windows" | tr -d '\r' || fail "render under Wine"
linux_info --compare-renders "$out/linux" "$out/windows" -120 || fail "the Windows render differs from the Linux one"
echo "PASS: Windows renders match Linux within -120 dB per channel"
