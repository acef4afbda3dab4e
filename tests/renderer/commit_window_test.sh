#!/usr/bin/env bash
# The instant a finished output replaces an existing one, when it has a second, hidden name
# (HALVANE_TEST_HOLD_COMMIT holds the writer there), with the unnamed files of O_TMPFILE and with
# named partial files (HALVANE_NAMED_PARTIALS=1):
# - the hidden name is locked while its writer lives, so a run beside it leaves it alone and the
#   commit completes;
# - a writer killed there leaves the old output intact and an unlocked hidden file that the next
#   run in the folder removes;
# - a commit that fails part-way (--stems --force) removes the files it created and keeps the
#   ones it already put over earlier files: never neither the old nor the new file;
# and two workers on one shard and one folder at once write whole summary lines, none lost.
#   commit_window_test.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/catalogue_fixture.sh"

work=$(mktemp -d /tmp/halvane-commit.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
unset JOB_COMPLETION_INDEX HALVANE_SHARD_COUNT SLURM_ARRAY_TASK_ID SLURM_ARRAY_TASK_COUNT HALVANE_TEST_HOLD_COMMIT

sox -n -r 48000 -b 16 -c 2 "$work/short.wav" synth 0.5 pinknoise gain -6 2> /dev/null
sox -n -r 48000 -b 16 -c 2 "$work/other.wav" synth 0.5 sine 440 gain -6 2> /dev/null
"$program" "$work/short.wav" -o "$work/new.wav" --quiet > /dev/null
"$program" "$work/other.wav" -o "$work/old.wav" --quiet > /dev/null
"$program" "$work/other.wav" -o "$work/old-stems.wav" --stems --quiet > /dev/null

listing() { ls -A "$1" | sort | tr '\n' ' '; }
locked() { ! flock -n "$1" true; }

# start_held LOG ARGS...: starts the program held in its commit window for 30 s (its pid in
# $held); waits, at most 20 s, for it to say where it holds, and sets $hidden to that name.
start_held() {
  local log=$1 i
  shift
  HALVANE_TEST_HOLD_COMMIT=${hold:-30} "$program" "$@" --quiet > /dev/null 2> "$log" &
  held=$!
  pids+=("$held")
  for i in $(seq 400); do
    hidden=$(sed -n 's/^halvane-upmix: holding the commit at \(.*\) (HALVANE_TEST_HOLD_COMMIT)$/\1/p' "$log" | head -n 1)
    [ -z "$hidden" ] || return 0
    kill -0 "$held" 2> /dev/null || { cat "$log" >&2; fail "the writer ended before its commit window"; }
    sleep 0.05
  done
  fail "the writer did not reach its commit window in 20 s"
}

# wait_for PID SECONDS: waits for the process to end, at most SECONDS; its exit status.
wait_for() {
  local pid=$1 i
  for i in $(seq $(($2 * 20))); do
    kill -0 "$pid" 2> /dev/null || { wait "$pid"; return $?; }
    sleep 0.05
  done
  fail "process $pid did not end within $2 s"
}

for mode in unnamed named; do
  export HALVANE_NAMED_PARTIALS=$([ "$mode" = named ] && echo 1 || echo 0)

  # A neighbour in the folder while the writer holds its hidden name.
  dir="$work/$mode/neighbour"
  mkdir -p "$dir"
  cp "$work/old.wav" "$dir/out.wav"
  hold=2 start_held "$work/held.log" "$work/short.wav" -o "$dir/out.wav" --force
  [ -f "$hidden" ] || fail "$mode: the hidden name $hidden does not exist in the commit window"
  locked "$hidden" || fail "$mode: the hidden name $hidden is not locked by its live writer"
  "$program" "$work/short.wav" -o "$dir/beside.wav" --quiet > /dev/null || fail "$mode: the render beside failed"
  [ -f "$hidden" ] || fail "$mode: a run beside the writer removed its hidden file"
  status=0; wait_for "$held" 10 || status=$?
  [ "$status" = 0 ] || { cat "$work/held.log" >&2; fail "$mode: the writer failed after a neighbour ran in its folder"; }
  cmp -s "$dir/out.wav" "$work/new.wav" || fail "$mode: the output is not the new render"
  [ "$(listing "$dir")" = "beside.wav out.wav " ] || fail "$mode: after the commit the folder holds: $(listing "$dir")"
  echo "  $mode: the hidden name stayed locked through a neighbour's run; the commit completed"

  # The writer killed in its commit window.
  dir="$work/$mode/killed"
  mkdir -p "$dir"
  cp "$work/old.wav" "$dir/out.wav"
  start_held "$work/held.log" "$work/short.wav" -o "$dir/out.wav" --force
  kill -KILL "$held"
  wait "$held" 2> /dev/null || true
  cmp -s "$dir/out.wav" "$work/old.wav" || fail "$mode: the old output changed under a writer killed in its commit window"
  [[ "$(basename "$hidden")" == .out.wav.partial-* ]] || fail "$mode: the hidden name is not a partial file's: $hidden"
  if [ -f "$hidden" ]; then
    locked "$hidden" && fail "$mode: the killed writer's hidden file is still locked"
    left=1
  else left=0; fi
  "$program" "$work/short.wav" -o "$dir/next.wav" --quiet > /dev/null || fail "$mode: the next run in the folder failed"
  [ "$(listing "$dir")" = "next.wav out.wav " ] || fail "$mode: after the next run the folder holds: $(listing "$dir")"
  echo "  $mode: killed in the commit window: old output intact, $left unlocked hidden file, removed by the next run"

  # A commit that fails part-way: while the bed replaces the old bed, a folder takes the LFE
  # stem's name, so the last file cannot be put in place.
  dir="$work/$mode/rollback"
  mkdir -p "$dir"
  cp "$work/old-stems.wav" "$dir/song.wav"
  hold=1 start_held "$work/held.log" "$work/short.wav" -o "$dir/song.wav" --stems --force
  mkdir "$dir/song-lfe.wav"
  status=0; wait_for "$held" 20 || status=$?
  [ "$status" = 1 ] || { cat "$work/held.log" >&2; fail "$mode: a failed commit ended with status $status"; }
  grep -q "song-lfe.wav: cannot put the finished file in place" "$work/held.log" || { cat "$work/held.log" >&2; fail "$mode: the error does not name the LFE stem"; }
  grep -q "kept new: song.wav" "$work/held.log" || { cat "$work/held.log" >&2; fail "$mode: the error does not say the bed was replaced"; }
  [ -f "$dir/song.wav" ] || fail "$mode: the rollback removed the bed: neither the old nor the new one is left"
  [ "$(soxi -c "$dir/song.wav")" = 12 ] || fail "$mode: song.wav is not a 12-channel file"
  [ "$(listing "$dir")" = "song-lfe.wav song.wav " ] || fail "$mode: the rollback left: $(listing "$dir")"
  echo "  $mode: a commit failed part-way: the stems it created went, the bed it had replaced stayed"
done
unset HALVANE_NAMED_PARTIALS

# Two workers on the same shard and folder at once (a worker started twice): every record of
# both arrives whole.
make_catalogue "$work/catalogue" 6 1
for worker in 1 2; do
  "$program" --manifest "$work/catalogue/manifest.csv" --jobs 1 "${catalogue_options[@]}" --summary-dir "$work/catalogue/reports" \
    --quiet > "$work/worker-$worker.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]: -2}"; do
  status=0; wait_for "$pid" 60 || status=$?
  [ "$status" = 0 ] || { cat "$work"/worker-*.log >&2; fail "a worker sharing its shard failed ($status)"; }
done
python3 - "$work/catalogue/reports/summary-0-of-1.jsonl" <<'PY' || fail "the shared summary lost or tore records"
import json, sys
lines = open(sys.argv[1]).read().split("\n")
assert lines[-1] == "", "the summary does not end with a whole line"
records = [json.loads(line) for line in lines[:-1]]
assert len(records) == 12, f"{len(records)} records of 12"
for output in {r["output"] for r in records}:
    assert sum(r["output"] == output for r in records) == 2, output
assert all(r["status"] in ("rendered", "upToDate") for r in records), records
PY
"$program" --merge-reports "$work/catalogue/reports" --manifest "$work/catalogue/manifest.csv" > "$work/merge.txt" \
  || { cat "$work/merge.txt"; fail "the merge of the shared summary found jobs failed or not run"; }
assert_no_debris "$work/catalogue"
echo "  two workers on one shard: 12 whole records, every job merged"
echo "PASS"
