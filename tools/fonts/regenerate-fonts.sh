#!/usr/bin/env bash
# Regenerates the four embedded typefaces in resources/ from the published npm packages.
# Needs npm and Debian's python3-fonttools (run with /usr/bin/python3, which has fontTools).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
noto=@expo-google-fonts/noto-sans-jp@0.4.3
grotesk=@expo-google-fonts/space-grotesk@0.4.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent "$noto" "$grotesk" > /dev/null
mkdir noto grotesk
tar xzf expo-google-fonts-noto-sans-jp-*.tgz -C noto
tar xzf expo-google-fonts-space-grotesk-*.tgz -C grotesk
/usr/bin/python3 "$root/tools/fonts/subset_fonts.py" noto/package grotesk/package "$root/resources"
cp noto/package/LICENSE_FONT "$root/resources/OFL-NotoSansJP.txt"
cp grotesk/package/LICENSE_FONT "$root/resources/OFL-SpaceGrotesk.txt"
