#!/usr/bin/env bash
# Times a store master made from a mix's stems (--mix-stems, 8 stereo stems of 44.1 kHz) against
# the store master of one stereo file of the same length (their sum), alternating, on the same
# machine; and the peak memory of the stem render at two song lengths, which must not grow with
# the length (the stems are streamed chunk by chunk, never held whole).
#
#   bench/renderer/bench_mix_stems.sh [BUILD_DIR] [RUNS] [MINUTES]
#
# Each render runs RUNS times (default 3) on a song of MINUTES minutes (default 4); the median and
# the best time of each are reported with their ratio. The stems render on as many threads as the
# run may use (nproc, which follows taskset: `taskset -c 0,1 bench/renderer/bench_mix_stems.sh`
# measures two cores on a larger machine). The run holds the build lock so that no build
# competes for the cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
minutes=${3:-4}
renderer="$build/renderer/halvane-upmix"
[ -x "$renderer" ] || { echo "bench: $renderer not built (tools/build.sh build -DCMAKE_BUILD_TYPE=Release -- halvane-upmix)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "bench: ffmpeg is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/halvane-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Eight stems of different noise colours, levels and widths, quiet enough (their sum about
# -24 LKFS) for a store master, and their sum as the one stereo file.
make_set() {
  local folder=$1 seconds=$2
  mkdir -p "$folder"
  local names=(Drums Bass LeadVox BVs Keys Guitars Strings Reverb)
  local colours=(white brown pink pink pink white brown white)
  for i in "${!names[@]}"; do
    ffmpeg -v error -f lavfi -i "anoisesrc=color=${colours[$i]}:seed=$((2 * i + 1)):sample_rate=44100:duration=$seconds:amplitude=0.012" \
           -f lavfi -i "anoisesrc=color=${colours[$i]}:seed=$((2 * i + 2)):sample_rate=44100:duration=$seconds:amplitude=0.012" \
           -filter_complex "[0][1]join=inputs=2:channel_layout=stereo" -c:a pcm_s24le "$folder/${names[$i]}.wav"
  done
  local inputs=() i=0
  for f in "$folder"/*.wav; do inputs+=(-i "$f"); i=$((i + 1)); done
  ffmpeg -v error "${inputs[@]}" -filter_complex "amix=inputs=$i:normalize=0" -c:a pcm_s24le "$3"
}
make_set "$work/song" $((minutes * 60)) "$work/song.wav"
make_set "$work/half" $((minutes * 30)) "$work/half.wav"

declare -A times
now() { date +%s.%N; }
exec 9>/tmp/halvane-build.lock
flock 9
for run in $(seq "$runs"); do
  line="run $run:"
  for variant in single stems; do
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(now)
    if [ "$variant" = single ]; then
      "$renderer" "$work/song.wav" --adm-profile atmos -o "$work/out/out.wav" --quiet > /dev/null
    else
      "$renderer" --mix-stems "$work/song" --adm-profile atmos --jobs "$(nproc)" -o "$work/out/out.wav" --quiet > /dev/null
    fi
    end=$(now)
    t=$(awk "BEGIN { print $end - $start }")
    times[$variant]="${times[$variant]:-} $t"
    line="$line $variant $(printf %.3f "$t") s"
  done
  echo "$line"
done

peak() { # peak resident memory in MiB of a stem render of folder $1
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f %M -o "$work/rss" "$renderer" --mix-stems "$1" --adm-profile atmos --jobs "$(nproc)" -o "$work/out/out.wav" --quiet > /dev/null
  awk '{ printf "%.0f", $1 / 1024 }' "$work/rss"
}
peakHalf=$(peak "$work/half")
peakWhole=$(peak "$work/song")

stat() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1] }'; }
read -r medianSingle bestSingle <<<"$(stat "${times[single]}")"
read -r medianStems bestStems <<<"$(stat "${times[stems]}")"
echo
echo "store master of a $minutes-minute song at 44.1 kHz, $runs alternating runs on $(nproc) cores (median, best):"
printf "  one stereo file %.3f s (%.3f)   8 stems %.3f s (%.3f)   ratio of medians %.2f (at most 4.5)\n" \
  "$medianSingle" "$bestSingle" "$medianStems" "$bestStems" "$(awk "BEGIN { print $medianStems / $medianSingle }")"
echo "  peak memory of the stem render: $peakHalf MiB at $((minutes * 30)) s, $peakWhole MiB at $((minutes * 60)) s"
