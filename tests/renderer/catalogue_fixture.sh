# Sourced by the shell tests of catalogue workers (partial files, the Slurm array, the container
# image): a catalogue of generated programmes, reference renders and the checks they share.

fail() { echo "FAIL: $*" >&2; exit 1; }

# 16-bit outputs: the programmes must be long enough to be caught rendering, and their 12
# channels fill the disk fast.
catalogue_options=(--bits 16)

# make_catalogue DIR COUNT SECONDS: DIR/in/jNN.wav (stereo noise, 48 and 44.1 kHz alternating,
# SECONDS long plus a little more per job) and DIR/manifest.csv writing out/jNN-714.wav; every
# third job sets a parameter, so the manifest's settings reach the worker.
make_catalogue() {
  local dir=$1 count=$2 seconds=$3 i name rate
  mkdir -p "$dir/in"
  echo "input,output,separation" > "$dir/manifest.csv"
  for i in $(seq "$count"); do
    name=$(printf 'j%02d' "$i")
    rate=$((i % 2 == 0 ? 48000 : 44100))
    sox -n -r "$rate" -b 24 -c 2 "$dir/in/$name.wav" synth "$seconds.$i" pinknoise synth sine amod 0.3 fade 0.05 -0 0.05 \
      gain -6 2> /dev/null || fail "sox could not write $name.wav"
    echo "in/$name.wav,out/$name-714.wav,$((i % 3 == 0 ? 30 + i : 0))" | sed 's/,0$/,/' >> "$dir/manifest.csv"
  done
}

# catalogue_outputs DIR: the outputs the manifest names, one a line.
catalogue_outputs() {
  tail -n +2 "$1/manifest.csv" | cut -d, -f2
}

# render_reference PROGRAM DIR REFDIR: each job rendered on its own (-o, settings as options)
# into REFDIR, to compare a worker's outputs with.
render_reference() {
  local program=$1 dir=$2 ref=$3 input output separation options
  mkdir -p "$ref"
  while IFS=, read -r input output separation; do
    options=()
    [ -z "$separation" ] || options=(--set "separation=$separation")
    "$program" "$dir/$input" -o "$ref/$(basename "$output")" "${catalogue_options[@]}" "${options[@]}" --quiet > /dev/null \
      || fail "the reference render of $input failed"
  done < <(tail -n +2 "$dir/manifest.csv")
}

# assert_same_as_reference DIR REFDIR: every output is the reference render, byte for byte, and
# sox reads it as 12 channels.
assert_same_as_reference() {
  local dir=$1 ref=$2 output
  for output in $(catalogue_outputs "$dir"); do
    [ -f "$dir/$output" ] || fail "$output was not rendered"
    cmp -s "$dir/$output" "$ref/$(basename "$output")" || fail "$output differs from its render on its own"
    [ "$(soxi -c "$dir/$output")" = 12 ] || fail "sox does not read $output as 12 channels"
  done
}

# assert_no_debris DIR: nothing in DIR and below but inputs, outputs, sidecars, the manifest,
# summaries and logs; in particular no hidden partial file.
assert_no_debris() {
  local stray
  stray=$(find "$1" -name '.*' -o -name '*partial*' | grep -v "^$1\$" || true)
  [ -z "$stray" ] || fail "files left behind: $stray"
}

# rendered_count SUMMARYDIR OUTPUT: how many summary records say OUTPUT was rendered.
rendered_count() {
  cat "$1"/*.jsonl 2> /dev/null | python3 -c '
import json, sys
print(sum(1 for line in sys.stdin if line.strip()
          and (r := json.loads(line))["status"] == "rendered" and r["output"].endswith("/" + sys.argv[1])))' "$2"
}
