#!/usr/bin/env bash
# The editor opens in a window under Wine, draws and closes; the window read back is
# compared with the Linux picture of a fresh editor (the editor-snapshot tool's): same size,
# same layout, the same embedded fonts. The pictures and their difference stay in the
# test's output folder.
source "$(dirname "$0")/wine-support.sh"
windows_info --editor "$windows_bundle" "$out/editor-windows.png" | tr -d '\r'
[ "${PIPESTATUS[0]}" = 0 ] || fail "the editor under Wine"
snapshot="$HALVANE_LINUX_BUILD/tools/editor-snapshot/editor-snapshot"
[ -x "$snapshot" ] || fail "the Linux tree lacks editor-snapshot"
"$snapshot" "$out/linux" > /dev/null || fail "editor-snapshot"
cp "$out/linux/editor-compact-fresh.png" "$out/editor-linux.png"
linux_info --compare-pictures "$out/editor-linux.png" "$out/editor-windows.png" "$out/editor-difference.png" 0.96 \
  || fail "the editor under Wine does not look like the Linux one"
echo "pictures: $out/editor-windows.png $out/editor-linux.png $out/editor-difference.png"
echo "PASS: the editor under Wine opens, draws and closes, and looks like the Linux one"
