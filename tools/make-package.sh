#!/usr/bin/env bash
# Builds the Debian package of the plug-ins and the offline renderer (build/*.deb) and, with
# --install, installs it (as root): the VST3 into /usr/lib/vst3, the LV2 into /usr/lib/lv2,
# halvane-upmix into /usr/bin with its manual page, the manual into /usr/share/doc.
#   bash tools/make-package.sh [--install]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/install-deps.sh
bash tools/build.sh build -DCMAKE_BUILD_TYPE=Release -- HalvaneUpmix_VST3 HalvaneUpmix_LV2 halvane-upmix halvane-upmix-man
deb=$(cd build && cpack -G DEB | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
[ -f "$deb" ] || { echo "cpack made no package" >&2; exit 1; }
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Depends

if [ "${1:-}" = "--install" ]; then
  apt-get install -y --no-install-recommends "$deb"
fi
