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

# assert_rendered_once DIR: the summaries in DIR/reports record each of the manifest's outputs
# as rendered exactly once (over every run that wrote them).
assert_rendered_once() {
  python3 - "$1" <<'PY' || fail "in $1, jobs were not rendered exactly once"
import csv, glob, json, os, sys
folder = sys.argv[1]
outputs = [row["output"] for row in csv.DictReader(open(os.path.join(folder, "manifest.csv")))]
counts = {output: 0 for output in outputs}
for summary in glob.glob(os.path.join(folder, "reports", "*.jsonl")):
    for line in open(summary):
        record = json.loads(line)
        for output in outputs:
            # Recorded relative to the manifest's folder (absolute by earlier versions).
            if record["status"] == "rendered" and (record["output"] == output or record["output"].endswith("/" + output)):
                counts[output] += 1
wrong = {output: n for output, n in counts.items() if n != 1}
if wrong:
    sys.exit(f"times rendered: {wrong}")
PY
}
