#!/usr/bin/env bash
# The catalogue as a Slurm job array on a one-node cluster started here (tools/slurm-cluster.sh):
# every job rendered once and identical to its render on its own, the merged report counting all.
# Then, mid-render, a task cancelled (SIGTERM), another's renderer killed (SIGKILL) and a third
# task requeued, which never runs beside its earlier self; the array submitted again finishes
# the rest: each job rendered once in all, nothing left behind.
#   slurm_array_test.sh PROGRAM
# Needs root and slurm-wlm and munge; exits 77 (skipped) without them.
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/catalogue_fixture.sh"
source "$root/tools/slurm-cluster.sh"

[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: the cluster's daemons run as root"; exit 77; }
for tool in slurmctld slurmd munged sbatch; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed (tools/install-deps.sh)"; exit 77; }
done

work=$(mktemp -d /tmp/halvane-slurm.XXXXXX)
chmod 0755 "$work"
cleanup() {
  slurm_cluster_stop
  rm -rf "$work"
}
trap cleanup EXIT
unset JOB_COMPLETION_INDEX HALVANE_SHARD_COUNT HALVANE_NAMED_PARTIALS

started=$(date +%s.%N)
slurm_cluster_start "$work/cluster"
echo "cluster up in $(python3 -c "print(f'{$(date +%s.%N) - $started:.1f}')") s"

# 12 jobs of 30 s of audio: each renders for a few tenths of a second here, long enough to be
# caught rendering.
make_catalogue "$work/catalogue" 12 30
render_reference "$program" "$work/catalogue" "$work/reference"

# The array task, as docs/catalogue.md gives it. Each start notes its process, and whether the
# task's previous start is still running (a requeued task must never overlap itself).
cat > "$work/array-task.sh" <<TASK
#!/bin/bash
set -euo pipefail
cd "\$1"
mkdir -p starts
previous=\$(cat "starts/\$SLURM_ARRAY_TASK_ID.pid" 2> /dev/null || true)
if [ -n "\$previous" ] && kill -0 "\$previous" 2> /dev/null; then echo "\$SLURM_ARRAY_TASK_ID" >> starts/overlaps; fi
echo \$\$ > "starts/\$SLURM_ARRAY_TASK_ID.pid"
echo \$\$ >> "starts/\$SLURM_ARRAY_TASK_ID.all"
exec "$program" --manifest manifest.csv --jobs 1 ${catalogue_options[*]} --summary-dir reports --quiet
TASK
chmod +x "$work/array-task.sh"

# submit DIR [sbatch options...]: the array of 4 tasks over DIR's manifest; prints the job ID.
submit() {
  local dir=$1; shift
  sbatch --parsable --array=0-3 --cpus-per-task=1 --output="$dir/logs/%A_%a.log" --open-mode=append "$@" \
    "$work/array-task.sh" "$dir"
}
# array_states ID: the state of each of the array's tasks, one a line, from the controller's own
# records (kept for MinJobAge after a task ends); fails when the controller does not answer.
array_states() {
  local records
  records=$(scontrol -o show job "$1" 2> /dev/null) || return 1
  [ -n "$records" ] || return 1
  grep -o 'JobState=[A-Z_]*' <<< "$records" | cut -d= -f2
}
# wait_for_array ID: until every task of the array has ended for good. A query that fails or
# answers nothing is asked again, never read as the end; a requeued task is pending, not ended.
wait_for_array() {
  local id=$1 states
  for _ in $(seq 1200); do
    if states=$(array_states "$id") \
      && ! grep -qvxE 'COMPLETED|CANCELLED|FAILED|TIMEOUT|NODE_FAIL|BOOT_FAIL|DEADLINE|OUT_OF_MEMORY' <<< "$states"; then
      return 0
    fi
    sleep 0.1
  done
  fail "array $id did not end: $(scontrol -o show job "$id" 2>&1 | grep -o 'JobId=[^ ]*\|JobState=[^ ]*\|Reason=[^ ]*' | paste -sd ' ' -)"
}
# until_rendering DIR TASK: waits until task TASK of the array in DIR has a render under way
# (named partial files make it visible) and prints its process.
until_rendering() {
  local dir=$1 task=$2 pid
  for _ in $(seq 600); do
    pid=$(cat "$dir/starts/$task.pid" 2> /dev/null || true)
    if [ -n "$pid" ] && ls -A "$dir/out" 2> /dev/null | grep -q "partial-.*-$pid-"; then echo "$pid"; return 0; fi
    sleep 0.05
  done
  fail "task $task never started rendering"
}
fresh_copy() { mkdir -p "$1/logs"; cp -r "$work/catalogue/in" "$work/catalogue/manifest.csv" "$1/"; }

echo "== an array of 4 tasks over 12 jobs =="
t=$(date +%s.%N)
fresh_copy "$work/plain"
id=$(submit "$work/plain")
wait_for_array "$id"
echo "the array ran in $(python3 -c "print(f'{$(date +%s.%N) - $t:.1f}')") s"
assert_same_as_reference "$work/plain" "$work/reference"
assert_rendered_once "$work/plain"
"$program" --merge-reports "$work/plain/reports" --manifest "$work/plain/manifest.csv" --report "$work/plain/catalogue.json" > "$work/plain/merged.txt" \
  || { cat "$work/plain/merged.txt"; fail "the merged report finds jobs failed or missing"; }
python3 - "$work/plain/catalogue.json" <<'PY' || fail "the merged report does not count the 12 jobs as rendered"
import json, sys
report = json.load(open(sys.argv[1]))
assert len(report["summaries"]) == 4 and report["jobs"] == 12 and report["rendered"] == 12, report
assert report["failed"] == 0 and report["notRun"] == [], report
PY
head -n 3 "$work/plain/merged.txt"
assert_no_debris "$work/plain/out"
echo "PASS: 12 jobs rendered once each by 4 tasks, identical to renders on their own ($(python3 -c "print(f'{$(date +%s.%N) - $t:.1f}')") s)"

echo "== scancel one task, SIGKILL another's renderer, requeue a third, submit again =="
t=$(date +%s.%N)
fresh_copy "$work/faults"
# Named partial files: the faults are seen to land mid-render, and the file SIGKILL leaves is
# seen to go.
export HALVANE_NAMED_PARTIALS=1
id=$(submit "$work/faults" --export=ALL --requeue)
until_rendering "$work/faults" 0 > /dev/null
scontrol requeue "${id}_0"
until_rendering "$work/faults" 1 > /dev/null
scancel "${id}_1"
pid2=$(until_rendering "$work/faults" 2)
kill -KILL "$pid2"
for _ in $(seq 100); do kill -0 "$pid2" 2> /dev/null || break; sleep 0.02; done
left=$(ls -A "$work/faults/out" | grep -c -- "-$pid2-" || true)
[ "$left" -ge 1 ] || fail "the SIGKILL left no partial file: it did not hit a render"
# A requeued job is held back by a begin time as far ahead as the cluster's credentials last
# (10 s here), so that the node no longer holds the earlier run's revoked credential when it
# starts again: it is pending for that reason, and then starts by itself.
held=no
for _ in $(seq 300); do
  if scontrol -o show job "${id}_0" 2> /dev/null | grep -q 'JobState=PENDING Reason=BeginTime'; then held=yes; break; fi
  sleep 0.05
done
[ "$held" = yes ] || fail "the requeued task was not held back by its begin time: $(scontrol -o show job "${id}_0" 2>&1 | grep -o 'JobState=[^ ]* Reason=[^ ]*')"
wait_for_array "$id"
for task in 0 1; do
  grep -q "interrupted; finished jobs are kept" "$work/faults/logs/${id}_$task.log" \
    || fail "task $task's renderer did not stop on SIGTERM: $(cat "$work/faults/logs/${id}_$task.log")"
done
starts=$(wc -l < "$work/faults/starts/0.all")
[ "$starts" -ge 2 ] || fail "the requeued task did not start again: $(scontrol -o show job "${id}_0" 2>&1 | grep -o 'JobState=[^ ]* Reason=[^ ]*')"
[ ! -e "$work/faults/starts/overlaps" ] || fail "a requeued task started while its earlier run was still rendering"
done_before=$(find "$work/faults/out" -name '*.wav' | wc -l)
echo "after the faults: $done_before of 12 outputs; the killed renderer left $left partial file(s); the requeued task started $starts times, never beside itself"
[ "$done_before" -lt 12 ] || fail "the faults came too late to stop anything"
id=$(submit "$work/faults" --export=ALL)
wait_for_array "$id"
assert_same_as_reference "$work/faults" "$work/reference"
assert_rendered_once "$work/faults"
assert_no_debris "$work/faults/out"
echo "PASS: submitted again, the array rendered the other $((12 - done_before)) jobs, each job once in all; no debris ($(python3 -c "print(f'{$(date +%s.%N) - $t:.1f}')") s)"
