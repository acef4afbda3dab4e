#!/usr/bin/env bash
# The main job: installs what the build needs, builds the VST3 and LV2 plug-ins, installs
# them into ~/.vst3 and ~/.lv2, shows from real hosts what a DAW will see (the VST3 through the
# framework's VST3 hosting, the LV2 through lilv), then upmixes with the offline renderer:
# the given files, or the built-in demo programme rendered for delivery, with its QC summary
# and QC page.
#   bash tools/run-main.sh [INPUT...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/install-deps.sh
bash tools/build.sh build -DCMAKE_BUILD_TYPE=Release -- HalvaneUpmix_VST3 HalvaneUpmix_LV2 plugin-info halvane-upmix

# product, version and uri, as the build was configured with them
source build/product.env
artefacts="build/HalvaneUpmix_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/$product.vst3" "$lv2_dir/$product.lv2"
cp -R "$artefacts/VST3/$product.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/$product.lv2" "$lv2_dir/"
echo "Installed $vst3_dir/$product.vst3"
echo "Installed $lv2_dir/$product.lv2"
echo

echo "== VST3, as a host loads it from $vst3_dir =="
build/tools/plugin-info/plugin-info "$vst3_dir/$product.vst3"
echo

echo "== LV2, as lilv finds it in $lv2_dir =="
if ! LV2_PATH="$lv2_dir" lv2ls | grep -qxF "$uri"; then
  echo "lv2ls does not list $uri" >&2
  exit 1
fi
echo "lv2ls lists $uri"
LV2_PATH="$lv2_dir" lv2info "$uri" | awk '
  function flush() { if (port != "") printf "  port %-3s %-4s %-8s %-14s %s\n", port, dir, kind, sym, des }
  /^\t(Name|Author):/ { print }
  /^\tPort [0-9]+:/ { flush(); port = $2; sub(":", "", port); dir = kind = sym = des = "" }
  /InputPort/ { dir = "in" }
  /OutputPort/ { dir = "out" }
  /#AudioPort/ { kind = "audio" }
  /#ControlPort/ { kind = "control" }
  /#AtomPort/ { kind = "atom" }
  /Symbol:/ { sym = $2 }
  /Designation:/ { des = $2; sub(/.*#/, "", des) }
  END { flush() }'
echo "  parameters declared: $(grep -c 'a lv2:Parameter' "$lv2_dir/$product.lv2/dsp.ttl")"

echo
renderer=build/renderer/halvane-upmix
if [ $# -gt 0 ]; then
  echo "== Offline upmix of $* =="
  "$renderer" "$@"
else
  out="$HOME/halvane-demo-714.wav"
  page="$HOME/halvane-demo-qc.html"
  # The demo is rendered as a delivery engineer renders a master whose stereo fold-down must
  # pass QC. It is short, so its summary includes loudness and true peak (measuring them costs
  # several times the render, which is why a plain render leaves them out).
  source tools/qc-pages/delivery-setting.sh
  echo "== Offline upmix of the built-in demo programme to $out =="
  echo "   for delivery: preset \"$delivery_preset\", LFE mode \"$delivery_lfe_mode\""
  summary=$("$renderer" --force --loudness "${delivery_setting[@]}" -o "$out" --report-html "$page")
  echo "$summary"
  if grep -q "verdict *APPLE QC PASS" <<< "$summary"; then
    echo "It passes because preset \"$delivery_preset\" folds down exactly (Compatibility \"Exact\") and LFE mode"
    echo "\"$delivery_lfe_mode\" keeps the mains full-range, so the stereo fold-down is the master itself. The"
    echo "defaults (LFE mode \"Bass Split\") subtract the LFE band from the mains, and around the 80 Hz split the"
    echo "subtraction adds up to 5 dB instead: this bass-heavy demo then folds down 6.4 dB louder than the master"
    echo "and reads APPLE QC WARN. See \"Quality control\" in docs/manual.md."
    echo "QC page with per-second plots: $page"
  fi
fi
