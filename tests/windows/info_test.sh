#!/usr/bin/env bash
# The info host built for Windows loads the Windows bundle under Wine and sees what the Linux
# host sees of the Linux bundle: name, vendor, version, buses (2 in, 17 out with the stems)
# and every parameter with its default, line for line.
source "$(dirname "$0")/wine-support.sh"
windows_info "$windows_bundle" > "$out/windows.txt" 2> "$out/windows.err" || { cat "$out/windows.err"; fail "plugin-info under Wine"; }
linux_info "$linux_bundle" > "$out/linux.txt" || fail "plugin-info on Linux"
tr -d '\r' < "$out/windows.txt" > "$out/windows-lf.txt"
cat "$out/windows-lf.txt"

expect() { grep -qxE -- "$1" "$out/windows-lf.txt" || fail "under Wine, no line matching: $1"; }
expect "Name: +$product"
expect "Vendor: +BRELLWICK"
expect "Version: +$version"
expect "Category: +Fx"
expect "Latency: +0 samples"
expect "Parameters \(36\):"
expect " +in +0 +\"Input\" +Stereo .*"
expect "Buses with every bus enabled \(accepted, 17 output channels\):"
for bus in '0 +"7.1.4 Bed"' '1 +"Direct / Lead"' '2 +"Ambience / Height"' '3 +"LFE"'; do expect " +out +$bus .*"; done

# Everything but the module's path is the same as on Linux.
if ! diff <(grep -v '^Format:' "$out/linux.txt") <(grep -v '^Format:' "$out/windows-lf.txt"); then
  fail "the Windows build shows the host something else than the Linux build (above: < Linux, > Windows)"
fi
echo "PASS: identity, buses and the 36 parameters with their defaults as on Linux"
