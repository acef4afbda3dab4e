#!/usr/bin/env bash
# A session's state (parameters automated in slot B, a different slot A, the detail view)
# saved by the Linux build restores in the Windows build, and the other way round: both
# restore the same parameters, slots and view that the saving instance had.
source "$(dirname "$0")/wine-support.sh"
linux_info --save-state "$linux_bundle" "$out/linux.state" > "$out/linux-saved.txt" || fail "save on Linux"
windows_info --save-state "$windows_bundle" "$out/windows.state" | tr -d '\r' > "$out/windows-saved.txt"
[ "${PIPESTATUS[0]}" = 0 ] || fail "save under Wine"
windows_info --load-state "$windows_bundle" "$out/linux.state" | tr -d '\r' > "$out/linux-state-on-windows.txt"
linux_info --load-state "$linux_bundle" "$out/windows.state" > "$out/windows-state-on-linux.txt" || fail "load on Linux"
cat "$out/linux-saved.txt"

# The session really is there (not a fresh instance's defaults).
for line in 'Kill = 1.0000 (On)' 'Monitor = 1.0000 (Binaural)' 'Separation = 0.2500 (25 %)'; do
  grep -qxF "$line" "$out/linux-saved.txt" || fail "the saved session lacks: $line"
done
grep -q 'uiExpanded="1"' "$out/linux-saved.txt" || fail "the saved session is not in the detail view"
grep -q '<AB active="1"' "$out/linux-saved.txt" || fail "the saved session does not have slot B active"

status=0
check() {
  if diff "$1" "$2" > "$out/$3.diff"; then echo "PASS: $3"; else cat "$out/$3.diff"; echo "FAIL: $3"; status=1; fi
}
check "$out/linux-saved.txt" "$out/linux-state-on-windows.txt" "Linux state restored on Windows"
check "$out/windows-saved.txt" "$out/windows-state-on-linux.txt" "Windows state restored on Linux"
check "$out/linux-saved.txt" "$out/windows-saved.txt" "the same session saved the same on both"
exit $status
