#!/usr/bin/env bash
# The bundle as the VST3 format lays it out on Windows, its module a 64-bit DLL with the
# VST3 entry points, and the zip for users with the bundle, the licences and the manual.
source "$(dirname "$0")/wine-support.sh"
module="$windows_bundle/Contents/x86_64-win/$product.vst3"
[ "$(basename "$windows_bundle")" = "$product.vst3" ] || fail "bundle named $(basename "$windows_bundle")"
[ -f "$module" ] || fail "no module at Contents/x86_64-win/$product.vst3"
"$HALVANE_OBJDUMP" -f "$module" | grep -q "file format pei-x86-64" || fail "the module is not a 64-bit Windows binary"
exports=$("$HALVANE_OBJDUMP" -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
for entry in GetPluginFactory InitDll ExitDll; do
  grep -qw "$entry" <<<"$exports" || fail "the module does not export $entry"
done
# The framework (7.0.5) writes no moduleinfo.json; hosts then scan the module itself.
[ ! -e "$windows_bundle/Contents/Resources/moduleinfo.json" ] || echo "note: the bundle carries moduleinfo.json"
echo "PASS: bundle layout, 64-bit module with GetPluginFactory, InitDll, ExitDll"

[ "$(basename "$HALVANE_WINDOWS_ZIP")" = "brellwick-halvane-upmix-$version-windows-x64.zip" ] || fail "zip named $(basename "$HALVANE_WINDOWS_ZIP")"
listing=$(cd "$out" && cmake -E tar xf "$HALVANE_WINDOWS_ZIP" && find . -type f | sort)
echo "$listing"
top="./brellwick-halvane-upmix-$version-windows-x64"
sources=$(cd "$(dirname "$0")/../.." && pwd)
font_licences=$(cd "$sources/resources" && ls OFL-*.txt)
[ -n "$font_licences" ] || fail "no font licences in resources/"
for file in "$product.vst3/Contents/x86_64-win/$product.vst3" LICENSE manual.md $font_licences; do
  grep -qxF -- "$top/$file" <<<"$listing" || fail "the zip lacks $file"
done
cmp -s "$out/$top/manual.md" "$sources/docs/manual.md" || fail "the zip's manual is not the current one"
echo "PASS: the zip holds the bundle, the licences and the manual"
