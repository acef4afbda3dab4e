#!/usr/bin/env bash
# The built LV2 bundle as Debian's lilv tools see it.
#   lilv_tools_test.sh BUNDLE_DIR ls|info|apply PRODUCT_ENV
# PRODUCT_ENV is the build tree's product.env: the product name and LV2 URI it was built with.
# ls:    lv2ls finds the plug-in's URI.
# info:  lv2info names it and describes its ports (2 audio in, the 7.1.4 bed and stems out),
#        and the bundle declares the 35 parameters in host order.
# apply: lv2apply processes a stereo file; exits 77 (skipped) when lv2apply refuses the
#        plug-in's port layout, saying why.
set -uo pipefail
bundle=$1
mode=$2
source "$3"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$mode" in
ls)
  listed=$(lv2ls) || fail "lv2ls failed"
  echo "$listed"
  grep -qxF "$uri" <<<"$listed" || fail "lv2ls does not list $uri"
  echo "PASS: lv2ls lists $uri"
  ;;

info)
  info=$(lv2info "$uri" 2>&1) || fail "lv2info failed: $info"
  grep -qxE "\\s*Name:\\s+$product" <<<"$info" || fail "name"
  grep -qE '^\s*Author:\s+BRELLWICK$' <<<"$info" || fail "author"

  # One line per port: "<index> <direction> <kind> <symbol> <designation>".
  ports=$(awk '
    function flush() { if (port != "") print port, dir, kind, sym, (des == "" ? "-" : des) }
    /^\tPort [0-9]+:/ { flush(); port = $2; sub(":", "", port); dir = ""; kind = ""; sym = ""; des = "" }
    /InputPort/  { dir = "in" }
    /OutputPort/ { dir = "out" }
    /#AudioPort/ { kind = "audio" }
    /#ControlPort/ { kind = "control" }
    /#AtomPort/ { kind = "atom" }
    /Symbol:/ { sym = $2 }
    /Designation:/ { des = $2; sub(/.*#/, "", des) }
    END { flush() }' <<<"$info")
  echo "$ports"
  audio_in=$(awk '$2 == "in" && $3 == "audio"' <<<"$ports" | wc -l)
  audio_out=$(awk '$2 == "out" && $3 == "audio"' <<<"$ports" | wc -l)
  [ "$audio_in" -eq 2 ] || fail "expected 2 audio inputs, found $audio_in"
  # 12 bed channels, then the direct and ambience pairs and the LFE stem.
  [ "$audio_out" -eq 17 ] || fail "expected 17 audio outputs, found $audio_out"
  designations=$(awk '$2 == "out" && $3 == "audio" { print $5 }' <<<"$ports" | head -6 | tr '\n' ' ')
  [ "$designations" = "left right center lowFrequencyEffects sideLeft sideRight " ] \
    || fail "bed designations: $designations"

  # The parameters are LV2 patch parameters, declared in the bundle's data in host order.
  ttl="$bundle/dsp.ttl"
  [ -f "$ttl" ] || fail "no dsp.ttl in $bundle"
  labels=$(awk '/a lv2:Parameter/ { want = 1; next } want && /rdfs:label/ { sub(/^[^"]*"/, ""); sub(/".*/, ""); print; want = 0 }' "$ttl")
  expected="Preset
Monitor
Bypass
Kill
Output Gain
Center Mode
Drop VOX
Downmix Compatibility
Direct Width
On-phase Vertical
Off-phase Vertical
Height Rear Level
Rear High Cut
Height High Cut
Rear Level
Surround Level
Ambience Level
Separation
Transient Sensitivity
Decorrelation
LFE Mode
LFE Low Pass
LFE Slope
LFE Gain
LFE Phase
Vertical LFE Exclude
Downmix Include LFE
Stem Mode
Exclude Direct from Bed
Exclude Ambience from Bed
Exclude LFE from Bed
Direct Stem Trim
Ambience Stem Trim
LFE Stem Trim
Phase Lock"
  [ "$labels" = "$expected" ] || { diff <(echo "$expected") <(echo "$labels"); fail "parameter labels differ"; }
  echo "PASS: lv2info: 2 audio in, 17 audio out, bed designations $designations; 35 parameters declared"
  ;;

apply)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 pinknoise synth 1 sine 55 gain -10 \
    || fail "sox could not make the input file"
  if ! output=$(lv2apply -i "$work/in.wav" -o "$work/out.wav" "$uri" 2>&1); then
    if grep -q "unsupported type" <<<"$output"; then
      echo "SKIPPED: lv2apply cannot drive this plug-in's port layout: $output"
      echo "(lv2apply connects only audio and control ports; the framework's LV2 wrapper adds atom ports for time, state and parameters.)"
      exit 77
    fi
    fail "lv2apply: $output"
  fi
  channels=$(soxi -c "$work/out.wav")
  [ "$channels" -eq 17 ] || fail "expected 17 output channels, got $channels"
  peak=$(sox "$work/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
  awk -v p="$peak" 'BEGIN { exit !(p > 0.001) }' || fail "output is silent"
  echo "PASS: lv2apply processed a stereo file into $channels channels (peak $peak)"
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
