#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, installs it on this machine, checks it
# as a host and a user would find it, removes it and checks that nothing is left behind.
#   package_install_test.sh BUILD_DIR PLUGIN_INFO
# Needs root (it installs into /usr). Exits 77 (skipped) when not root, or when the package or
# its files are already on the machine: the test never touches an installation it did not make.
# The package is removed again on every exit path.
set -euo pipefail
build=$(cd "$1" && pwd)
plugin_info=$2
package=brellwick-halvane-upmix
# product and uri, as the build tree was configured with them
source "$build/product.env"
vst3="/usr/lib/vst3/$product.vst3"
lv2="/usr/lib/lv2/$product.lv2"
owned=("$vst3" "$lv2" /usr/bin/halvane-upmix /usr/share/man/man1/halvane-upmix.1.gz "/usr/share/doc/$package")

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
  skip "$package is already installed on this machine"
fi
for path in "${owned[@]}"; do
  [ ! -e "$path" ] || skip "$path already exists on this machine"
done

work=$(mktemp -d)
installed=0
# Shared folders that the package creates when they are missing; they must go again.
created=()
for dir in /usr/lib/vst3 /usr/lib/lv2; do [ -e "$dir" ] || created+=("$dir"); done
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge "$package" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== cpack =="
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/"$package"_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log"; fail "cpack wrote no $package .deb"; }
deb=${debs[0]}
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Section Depends

version=$(dpkg-deb --field "$deb" Version)
depends=$(dpkg-deb --field "$deb" Depends)
[ "$(dpkg-deb --field "$deb" Section)" = sound ] || fail "section is not sound"
grep -q 'libc6' <<<"$depends" || fail "Depends lacks the C library: '$depends'"

echo "== install =="
# Some minimal Debian images exclude manual pages and documents from every package; the
# package's own are let through so that the checks below see what a full system gets.
installed=1
apt-get install -y -qq --no-install-recommends \
  -o DPkg::Options::="--path-include=/usr/share/man/man1/halvane-upmix.1.gz" \
  -o DPkg::Options::="--path-include=/usr/share/doc/$package/*" \
  "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install failed"; }

echo "== checks =="
# lilv's default search path, with a HOME that holds no bundles: only the system folders.
mkdir -p "$work/home"
listed=$(env -u LV2_PATH HOME="$work/home" lv2ls) || fail "lv2ls failed"
grep -qxF "$uri" <<<"$listed" || fail "lv2ls does not list $uri"
[ -f "$lv2/manifest.ttl" ] || fail "no manifest in $lv2"
echo "PASS: lv2ls lists $uri from /usr/lib/lv2"

HOME="$work/home" "$plugin_info" "$vst3" > "$work/plugin-info.log" 2>&1 \
  || { cat "$work/plugin-info.log"; fail "plugin-info cannot load $vst3"; }
grep -qF "$product" "$work/plugin-info.log" || { cat "$work/plugin-info.log"; fail "plugin-info does not name $product"; }
echo "PASS: plugin-info loads $vst3"

[ "$(command -v halvane-upmix)" = /usr/bin/halvane-upmix ] || fail "halvane-upmix is not /usr/bin/halvane-upmix on the PATH"
reported=$(halvane-upmix --version) || fail "halvane-upmix --version failed"
[ "$reported" = "halvane-upmix $version" ] || fail "halvane-upmix --version says '$reported', the package is $version"
echo "PASS: $reported"

page=$(man -w halvane-upmix) || fail "man -w finds no page for halvane-upmix"
[ "$page" = /usr/share/man/man1/halvane-upmix.1.gz ] || fail "man -w finds $page"
echo "PASS: man -w halvane-upmix: $page"

for file in LICENSE manual.md; do
  [ -f "/usr/share/doc/$package/$file" ] || fail "/usr/share/doc/$package/$file is missing"
done
echo "PASS: licences and manual in /usr/share/doc/$package"

echo "== remove =="
mapfile -t files < <(dpkg -L "$package")
dpkg --purge "$package" > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
installed=0
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" && fail "$package is still installed"
left=()
for path in "${files[@]}" "${created[@]}"; do
  # Folders the system had before (/usr, /usr/bin, /usr/share/man/man1 ...) stay.
  if [ -d "$path" ] && [[ ! " ${created[*]} " =~ " $path " ]] && [[ "$path" != *"$product"* ]] \
    && [[ "$path" != "/usr/share/doc/$package"* ]]; then
    continue
  fi
  [ ! -e "$path" ] || left+=("$path")
done
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
echo "PASS: removed; none of its ${#files[@]} paths is left"
