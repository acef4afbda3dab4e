# Sourced by the Wine tests: the two builds' files and a way to run each.
#   windows_info ARGS...  the Windows plugin-info under Wine (on the test display, or a
#                         display of its own when there is none)
#   linux_info ARGS...    the Linux plugin-info of the Linux Release tree
# and $windows_bundle, $linux_bundle, $product, $version, $out (this test's output folder).
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$HALVANE_LINUX_BUILD/product.env" || fail "no Linux Release tree at $HALVANE_LINUX_BUILD (build it first)"
windows_bundle=$HALVANE_WINDOWS_BUNDLE
linux_bundle="$HALVANE_LINUX_BUILD/HalvaneUpmix_artefacts/Release/VST3/$product.vst3"
linux_plugin_info="$HALVANE_LINUX_BUILD/tools/plugin-info/plugin-info"
[ -x "$linux_plugin_info" ] && [ -d "$linux_bundle" ] || fail "the Linux tree lacks plugin-info or the VST3"
out=$HALVANE_TEST_OUTPUT
rm -rf "$out" && mkdir -p "$out"
export WINEDEBUG=-all WINEPREFIX
if [ ! -f "$WINEPREFIX/system.reg" ]; then wine wineboot -i > /dev/null 2>&1 || fail "wineboot"; fi

windows_info() {
  if [ -n "${DISPLAY:-}" ]; then
    wine "$HALVANE_WINDOWS_PLUGIN_INFO" "$@"
  else
    xvfb-run -a -s "-screen 0 1600x1200x24" wine "$HALVANE_WINDOWS_PLUGIN_INFO" "$@"
  fi
}
linux_info() { "$linux_plugin_info" "$@"; }
