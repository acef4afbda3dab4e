#!/usr/bin/env bash
# The Windows module and the info host import only DLLs that ship with Windows: the C and
# C++ runtimes, winpthread and the image libraries are linked in.
source "$(dirname "$0")/wine-support.sh"
module="$windows_bundle/Contents/x86_64-win/$product.vst3"
# What the framework's Windows code calls, every one part of Windows itself (msvcrt.dll is
# the C runtime Windows ships with, not a compiler's). A DLL outside this list fails the test.
allowed="ADVAPI32.dll comdlg32.dll dxgi.dll GDI32.dll IMM32.dll KERNEL32.dll msvcrt.dll ole32.dll
OLEAUT32.dll SHELL32.dll SHLWAPI.dll USER32.dll VERSION.dll WININET.dll WINMM.dll WS2_32.dll WSOCK32.dll"
status=0
for binary in "$module" "$HALVANE_WINDOWS_PLUGIN_INFO"; do
  imports=$("$HALVANE_OBJDUMP" -p "$binary" | sed -n 's/^\s*DLL Name: //p' | sort -f)
  echo "$(basename "$binary") imports: $(echo $imports)"
  grep -qix "KERNEL32.dll" <<<"$imports" || { echo "FAIL: no import table read from $binary"; status=1; }
  for dll in $imports; do
    if ! tr ' ' '\n' <<<"$allowed" | grep -qixF -- "$dll"; then echo "FAIL: $(basename "$binary") imports $dll, which Windows does not ship"; status=1; fi
  done
done
[ $status = 0 ] && echo "PASS: only Windows' own DLLs are imported"
exit $status
