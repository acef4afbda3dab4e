#!/usr/bin/env bash
# Makes the example QC pages that the browser test checks and the docs show: the demo programme
# rendered for delivery (one page), and a small catalogue merged into an index with a passing,
# a warning, a failed and a not-run job.
#   tools/qc-pages/make-example-pages.sh PROGRAM OUT_DIR
# OUT_DIR gets demo.json and demo.html; catalogue/ (manifest, masters, upmixes, summaries);
# catalogue.json, catalogue.html and catalogue-jobs/.
set -euo pipefail
program=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/delivery-setting.sh"
rm -rf "$out"
mkdir -p "$out/catalogue/masters"

"$program" --quiet --force --loudness "${delivery_setting[@]}" -o "$out/demo-714.wav" --report "$out/demo.json" --report-html "$out/demo.html" > /dev/null

# Three short masters: pink noise in the centre, pink noise with unrelated sides (wider than a
# fold-down can pass: the source's own correlation is near 0) and a tone; a fourth is missing.
masters=$out/catalogue/masters
sox -R -n -r 48000 -b 24 "$masters/centred.wav" synth 6 pinknoise vol 0.3 remix 1 1
# Repeatable noise (-R) is the same on every run, so the unrelated right side is the second
# half of a longer noise.
sox -R -n -r 48000 -b 24 "$out/noise.wav" synth 12 pinknoise vol 0.3
sox -R "$out/noise.wav" "$out/left.wav" trim 0 6
sox -R "$out/noise.wav" "$out/right.wav" trim 6 6
sox -R -M "$out/left.wav" "$out/right.wav" "$masters/wide.wav"
rm "$out/noise.wav" "$out/left.wav" "$out/right.wav"
sox -R -n -r 48000 -b 24 "$masters/tone.wav" synth 6 sine 220 vol 0.3 remix 1 1
cat > "$out/catalogue/manifest.csv" <<CSV
input,output,preset,lfeMode
masters/centred.wav,upmix/centred-714.wav,$delivery_preset,$delivery_lfe_mode
masters/wide.wav,upmix/wide-714.wav,,
masters/missing.wav,upmix/missing-714.wav,,
masters/tone.wav,upmix/tone-714.wav,$delivery_preset,$delivery_lfe_mode
CSV
"$program" --quiet --loudness --manifest "$out/catalogue/manifest.csv" --summary-dir "$out/catalogue/summaries" > "$out/catalogue/run.log" 2>&1 || true
# A line added after the run: the index lists it as not run.
echo "masters/centred.wav,upmix/centred-again-714.wav,," >> "$out/catalogue/manifest.csv"
"$program" --merge-reports "$out/catalogue/summaries" --manifest "$out/catalogue/manifest.csv" \
  --report "$out/catalogue.json" --report-html "$out/catalogue.html" > /dev/null || true
test -s "$out/catalogue.html"
