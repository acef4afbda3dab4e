#!/usr/bin/env bash
# Regenerates every picture in docs/ from the current code: builds the two picture tools and the
# renderer (Release) and lets them draw, headless, the editor in both views (fresh and after a
# programme), the widget-kit gallery and the two QC pages (the demo's page and a small
# catalogue's index, made by tools/qc-pages/make-example-pages.sh and photographed by headless
# Chromium) straight into docs/.
#   tools/regenerate-pictures.sh [BUILD_DIR]          (default: build)
#   tools/regenerate-pictures.sh --check [BUILD_DIR]  draws into a scratch folder and fails
#                                                     when a picture in docs/ differs from it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
build=${1:-"$root/build"}

bash "$root/tools/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -- editor-snapshot kit-gallery halvane-upmix

out="$root/docs"
if [ $check = 1 ]; then out=$(mktemp -d); trap 'rm -rf "$out"' EXIT; fi

"$build/tools/editor-snapshot/editor-snapshot" "$out"
"$build/tools/kit-gallery/kit-gallery" "$out/kit-gallery.png"

# The QC pages are made in a fixed folder and at a fixed time (the render time they show), so
# that the paths and the date on them (and so the pictures) are the same on every machine.
pages=/tmp/halvane-qc-example-pages
SOURCE_DATE_EPOCH=1767225600 TZ=UTC bash "$root/tools/qc-pages/make-example-pages.sh" "$build/renderer/halvane-upmix" "$pages"
python3 - "$root" "$pages" "$out" <<'PY'
import sys
sys.path.insert(0, sys.argv[1] + "/tests/renderer/qc_pages")
import browser
pages, out = sys.argv[2], sys.argv[3]
browser.screenshot(pages + "/demo.html", out + "/qc-page.png", 1280, 1700)
browser.screenshot(pages + "/catalogue.html", out + "/qc-index.png", 1280, 520)
PY
rm -rf "$pages"

if [ $check = 1 ]; then
  stale=0
  for picture in "$out"/*.png; do
    name=$(basename "$picture")
    if ! cmp -s "$picture" "$root/docs/$name"; then echo "docs/$name is not what the current build draws"; stale=1; fi
  done
  for committed in "$root"/docs/*.png; do
    [ -e "$out/$(basename "$committed")" ] || { echo "docs/$(basename "$committed") is drawn by no tool"; stale=1; }
  done
  [ $stale = 0 ] && echo "docs/ pictures are current"
  exit $stale
fi
ls -l "$root"/docs/*.png
