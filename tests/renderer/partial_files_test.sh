#!/usr/bin/env bash
# A render killed with SIGKILL (as the OOM killer or a node going down ends it) leaves nothing
# behind once the next run has passed, keeps an existing output as it was, and a manifest run
# killed and started again renders each job once. On a tmpfs and an ext4 file system made for
# the test (as root), else on the scratch folder's file system, each with the unnamed files of
# O_TMPFILE and with the named partial files used where a file system refuses them (forced through
# HALVANE_NAMED_PARTIALS=1). A named partial whose writer is alive is never removed.
#   partial_files_test.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/catalogue_fixture.sh"

work=$(mktemp -d /tmp/halvane-partials.XXXXXX)
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2> /dev/null || umount -l "$m" || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export -n JOB_COMPLETION_INDEX HALVANE_SHARD_COUNT SLURM_ARRAY_TASK_ID SLURM_ARRAY_TASK_COUNT 2> /dev/null || true
unset JOB_COMPLETION_INDEX HALVANE_SHARD_COUNT SLURM_ARRAY_TASK_ID SLURM_ARRAY_TASK_COUNT

# One long programme to kill (10 minutes, about 2 s to render here, so that the last kill still
# lands mid-render on a machine twice as fast), a short one to render after it, and a catalogue
# of 4 jobs of 30 s.
sox -n -r 48000 -b 16 -c 2 "$work/long.wav" synth 600 pinknoise gain -6 2> /dev/null
sox -n -r 48000 -b 16 -c 2 "$work/short.wav" synth 0.5 pinknoise gain -6 2> /dev/null
make_catalogue "$work/catalogue" 4 30

# The file systems: as root a tmpfs and an ext4 image, else (or if they cannot be made) the
# scratch folder's own.
filesystems=()
mkdir -p "$work/local"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/tmpfs" "$work/ext4"
  if mount -t tmpfs -o size=1g halvane-test "$work/tmpfs"; then
    mounts+=("$work/tmpfs"); filesystems+=(tmpfs)
  else echo "NOTE: no tmpfs could be mounted here"; fi
  truncate -s 1G "$work/ext4.img"
  if mkfs.ext4 -q -F "$work/ext4.img" && mount -o loop "$work/ext4.img" "$work/ext4"; then
    mounts+=("$work/ext4"); filesystems+=(ext4)
  else echo "NOTE: no ext4 file system could be made here (loop devices?)"; fi
else
  echo "NOTE: not root: no tmpfs or ext4 of the test's own"
fi
[ ${#filesystems[@]} -gt 0 ] || { filesystems=(local); echo "NOTE: on the scratch folder's file system ($(stat -f -c %T "$work"))"; }

listing() { ls -A "$1" | sort; }
sha() { sha256sum "$1" | cut -d' ' -f1; }

# kill_single DIR DELAY MODE: a forced render over an existing output killed after DELAY
# seconds; the output is unchanged; in unnamed mode nothing else ever appears in the folder.
# Then the same output is rendered again and a second output beside it: no stray files remain.
kill_single() {
  local dir=$1 delay=$2 mode=$3 before kept pid during left
  before=$(listing "$dir")
  kept=$(sha "$dir/out.wav")
  "$program" "$work/long.wav" -o "$dir/out.wav" --force "${catalogue_options[@]}" --quiet > /dev/null & pid=$!
  sleep "$delay"
  during=$(listing "$dir")
  kill -KILL "$pid" 2> /dev/null || fail "$dir: the render had ended before the kill after $delay s"
  wait "$pid" 2> /dev/null || true
  [ "$(sha "$dir/out.wav")" = "$kept" ] || fail "$dir: the existing output changed under a render killed after $delay s"
  left=$(listing "$dir" | grep -c partial || true)
  if [ "$mode" = unnamed ]; then
    [ "$during" = "$before" ] || fail "$dir: a file appeared while rendering: $(diff <(echo "$before") <(echo "$during") | tail -n +2)"
    [ "$left" = 0 ] || fail "$dir: an unnamed render left a file behind"
  fi
  echo "  $fs, $mode: killed after ${delay} s, partial files left: $left"
  "$program" "$work/short.wav" -o "$dir/out.wav" --force --quiet > /dev/null || fail "$dir: the render after the kill failed"
  "$program" "$work/short.wav" -o "$dir/beside.wav" --force --quiet > /dev/null || fail "$dir: the render beside failed"
  [ "$(listing "$dir")" = "$(printf 'beside.wav\nout.wav')" ] || fail "$dir: after the next runs the folder holds: $(listing "$dir" | tr '\n' ' ')"
  # The next kill starts from a known output again.
  rm "$dir/beside.wav"
  cp "$work/reference-out.wav" "$dir/out.wav"
}

"$program" "$work/short.wav" -o "$work/reference-out.wav" --quiet > /dev/null
for fs in "${filesystems[@]}"; do
  for mode in unnamed named; do
    dir="$work/$fs/$mode"
    mkdir -p "$dir"
    cp "$work/reference-out.wav" "$dir/out.wav"
    export HALVANE_NAMED_PARTIALS=$([ "$mode" = named ] && echo 1 || echo 0)
    # Just after the file is opened, early and well into the render.
    for delay in 0.05 0.3 0.8; do kill_single "$dir" "$delay" "$mode"; done
  done
done

# A named partial whose writer is alive stays through another run in its folder, and its render
# finishes; once the writer is killed, the next run removes it.
export HALVANE_NAMED_PARTIALS=1
dir="$work/local/live"
mkdir -p "$dir"
"$program" "$work/long.wav" -o "$dir/live.wav" "${catalogue_options[@]}" --quiet > /dev/null & pid=$!
for _ in $(seq 100); do ls -A "$dir" | grep -q '^\.live\.wav\.partial-' && break; sleep 0.05; done
partial=$(ls -A "$dir" | grep '^\.live\.wav\.partial-') || fail "no named partial appeared for a live render"
[[ "$partial" == ".live.wav.partial-$(hostname -s | tr -- '-/' '__')"* ]] || [[ "$partial" == *"-$pid-"* ]] \
  || fail "the partial's name says neither the host nor the process: $partial"
"$program" "$work/short.wav" -o "$dir/other.wav" --quiet > /dev/null
[ -e "$dir/$partial" ] || fail "a run beside a live render removed its partial file"
wait "$pid" || fail "the live render failed after another run in its folder"
[ "$(listing "$dir")" = "$(printf 'live.wav\nother.wav')" ] || fail "after the live render: $(listing "$dir" | tr '\n' ' ')"
echo "  a live writer's partial stayed through another run; its render finished"

# A manifest run killed twice, each time just after a job has finished (its record is in the
# summary) and the next has started rendering, then started again: every job rendered once in
# all, the finished ones found up to date, nothing left behind, in both modes.
sidecars() { find "$1/out" -name '*.json' 2> /dev/null | wc -l; }
rendered_records() { cat "$1"/reports/*.jsonl 2> /dev/null | grep -o '"status": "rendered"' | wc -l; }
for mode in unnamed named; do
  export HALVANE_NAMED_PARTIALS=$([ "$mode" = named ] && echo 1 || echo 0)
  dir="$work/local/catalogue-$mode"
  cp -r "$work/catalogue" "$dir"
  for finished in 1 2; do
    "$program" --manifest "$dir/manifest.csv" --jobs 1 "${catalogue_options[@]}" --summary-dir "$dir/reports" --quiet > /dev/null & pid=$!
    for _ in $(seq 400); do [ "$(rendered_records "$dir")" -ge "$finished" ] && break; sleep 0.02; done
    [ "$(rendered_records "$dir")" -ge "$finished" ] || ! kill -0 "$pid" 2> /dev/null \
      || fail "manifest $mode: job $finished had not finished after 8 s, so the kill would not land where it should"
    sleep 0.1
    ended=0
    kill -KILL "$pid" 2> /dev/null || ended=1
    status=0; wait "$pid" 2> /dev/null || status=$?
    [ "$ended" = 0 ] || echo "  (the run had ended by itself before the kill, status $status)"
  done
  killed=$(sidecars "$dir")
  "$program" --manifest "$dir/manifest.csv" --jobs 1 "${catalogue_options[@]}" --summary-dir "$dir/reports" --quiet > /dev/null || fail "the resumed manifest run failed"
  assert_rendered_once "$dir"
  rm -r "$dir/reports"
  assert_no_debris "$dir"
  echo "  manifest $mode: $killed of 4 jobs done after two kills; resumed, each job rendered once, nothing left behind"
done
echo "PASS"
