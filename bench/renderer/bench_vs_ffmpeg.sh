#!/usr/bin/env bash
# Times halvane-upmix rendering a 5-minute stereo 48 kHz file to a 24-bit 7.1.4 WAV (reading
# and writing included) against ffmpeg's `surround` filter upmixing the same file to 7.1 (its
# largest layout), in one run, on the same input, output to the same folder.
#
#   bench/renderer/bench_vs_ffmpeg.sh [BUILD_DIR] [RUNS]
#
# Each program runs RUNS times (default 3), alternating; the best time of each is reported,
# since on a shared machine the fastest run is the one least disturbed by others. The run
# holds the build lock so that no build competes for the cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
renderer="$build/renderer/halvane-upmix"
[ -x "$renderer" ] || { echo "bench: $renderer not built (tools/build.sh build -DCMAKE_BUILD_TYPE=Release -- halvane-upmix)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "bench: ffmpeg is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/halvane-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
input="$work/programme.wav"
seconds=300

# A programme with a correlated part and an uncorrelated part, as music has: pink noise
# common to both sides plus independent noise per side, 24-bit like a typical master.
ffmpeg -v error -f lavfi -i "anoisesrc=color=pink:seed=1:sample_rate=48000:duration=$seconds:amplitude=0.25" \
       -f lavfi -i "anoisesrc=color=white:seed=2:sample_rate=48000:duration=$seconds:amplitude=0.1" \
       -f lavfi -i "anoisesrc=color=white:seed=3:sample_rate=48000:duration=$seconds:amplitude=0.1" \
       -filter_complex "[0][1]amix=inputs=2:normalize=0[l];[0][2]amix=inputs=2:normalize=0[r];[l][r]join=inputs=2:channel_layout=stereo" \
       -c:a pcm_s24le "$input"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
less_than() { awk "BEGIN { exit !($1 < $2) }"; }

best_renderer=""
best_ffmpeg=""
run_once() {
  local start end
  rm -f "$work/out-714.wav" "$work/out-71.wav"
  start=$(now)
  "$renderer" "$input" -o "$work/out-714.wav" --quiet > /dev/null
  end=$(now)
  local t_renderer
  t_renderer=$(calc "$end - $start")

  start=$(now)
  ffmpeg -v error -i "$input" -af "surround=chl_out=7.1" -c:a pcm_s24le "$work/out-71.wav"
  end=$(now)
  local t_ffmpeg
  t_ffmpeg=$(calc "$end - $start")

  echo "run: halvane-upmix $(printf %.3f "$t_renderer") s, ffmpeg surround $(printf %.3f "$t_ffmpeg") s"
  if [ -z "$best_renderer" ] || less_than "$t_renderer" "$best_renderer"; then best_renderer=$t_renderer; fi
  if [ -z "$best_ffmpeg" ] || less_than "$t_ffmpeg" "$best_ffmpeg"; then best_ffmpeg=$t_ffmpeg; fi
}

exec 9>/tmp/halvane-build.lock
flock 9
for _ in $(seq "$runs"); do run_once; done

# The outputs are what they claim to be.
ffprobe -v error -show_entries stream=channels,channel_layout,sample_rate,duration_ts -of compact=p=0 "$work/out-714.wav"
ffprobe -v error -show_entries stream=channels,channel_layout,sample_rate,duration_ts -of compact=p=0 "$work/out-71.wav"

ratio=$(calc "$best_ffmpeg / $best_renderer")
realtime=$(calc "$seconds / $best_renderer")
echo
echo "5-minute stereo 48 kHz file, best of $runs runs on $(nproc) cores:"
printf "  halvane-upmix -> 24-bit 7.1.4 WAV:  %.2f s  (%.0fx real time)\n" "$best_renderer" "$realtime"
printf "  ffmpeg surround -> 24-bit 7.1 WAV:  %.2f s  (%.0fx real time)\n" "$best_ffmpeg" "$(calc "$seconds / $best_ffmpeg")"
printf "  halvane-upmix is %.1fx faster than ffmpeg\n" "$ratio"
