#!/usr/bin/env bash
# Times halvane-upmix writing a 5-minute stereo 48 kHz file as a plain 24-bit 7.1.4 WAV against
# the same render as an ADM BWF master (--adm), and both again with the stems (--stems; as
# objects in the master), in one series, alternating, on the same input; then the master for
# the stores (--adm-profile atmos, which always measures loudness and true peak) against --adm
# and against --adm --loudness, which does the same measuring.
#
#   bench/renderer/bench_adm.sh [BUILD_DIR] [RUNS]
#
# Each variant runs RUNS times (default 5); the median and the best time of each are reported,
# with the ADM master's time as a ratio of the plain render's. The run holds the build lock so
# that no build competes for the cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
renderer="$build/renderer/halvane-upmix"
[ -x "$renderer" ] || { echo "bench: $renderer not built (tools/build.sh build -DCMAKE_BUILD_TYPE=Release -- halvane-upmix)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "bench: ffmpeg is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/halvane-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
input="$work/programme.wav"
seconds=300
ffmpeg -v error -f lavfi -i "anoisesrc=color=pink:seed=1:sample_rate=48000:duration=$seconds:amplitude=0.05" \
       -f lavfi -i "anoisesrc=color=white:seed=2:sample_rate=48000:duration=$seconds:amplitude=0.02" \
       -f lavfi -i "anoisesrc=color=white:seed=3:sample_rate=48000:duration=$seconds:amplitude=0.02" \
       -filter_complex "[0][1]amix=inputs=2:normalize=0[l];[0][2]amix=inputs=2:normalize=0[r];[l][r]join=inputs=2:channel_layout=stereo" \
       -c:a pcm_s24le "$input"

# Quiet enough (about -26 LKFS) for a store master, which refuses anything above -18.
variants=("plain:" "adm:--adm" "plain-stems:--stems" "adm-stems:--adm --stems" "adm-loudness:--adm --loudness" "store:--adm-profile atmos")
declare -A times
now() { date +%s.%N; }

exec 9>/tmp/halvane-build.lock
flock 9
for run in $(seq "$runs"); do
  line="run $run:"
  for variant in "${variants[@]}"; do
    name=${variant%%:*}
    options=${variant#*:}
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(now)
    # shellcheck disable=SC2086
    "$renderer" "$input" -o "$work/out/out.wav" --quiet $options > /dev/null
    end=$(now)
    t=$(awk "BEGIN { print $end - $start }")
    times[$name]="${times[$name]:-} $t"
    line="$line $name $(printf %.3f "$t") s"
  done
  echo "$line"
done

stat() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1] }'; }
echo
echo "5-minute stereo 48 kHz file, 24-bit, $runs alternating runs on $(nproc) cores (median, best):"
for pair in "plain adm" "plain-stems adm-stems" "adm store" "adm-loudness store"; do
  read -r a b <<<"$pair"
  read -r medianA bestA <<<"$(stat "${times[$a]}")"
  read -r medianB bestB <<<"$(stat "${times[$b]}")"
  printf "  %-12s %.3f s (%.3f)   %-10s %.3f s (%.3f)   ratio of medians %.3f\n" "$a" "$medianA" "$bestA" "$b" "$medianB" "$bestB" \
    "$(awk "BEGIN { print $medianB / $medianA }")"
done
