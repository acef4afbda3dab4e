#!/usr/bin/env bash
# A disk that fills while the renderer writes a text file: the JSON report, a manifest job's
# sidecar, a worker's summary. Each write is an error with exit status 1 and its one-line cause,
# and nothing half-written is committed. On a small tmpfs of the test's own (as root; skipped with
# status 77 otherwise), filled to leave one page free, where the file needs more.
#   full_disk_test.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/catalogue_fixture.sh"

[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: mounting a tmpfs needs root"; exit 77; }
work=$(mktemp -d /tmp/halvane-full-disk.XXXXXX)
disk=$work/disk
mkdir "$disk"
cleanup() {
  umount "$disk" 2> /dev/null || umount -l "$disk" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mount -t tmpfs -o size=64m halvane-full-disk "$disk" || { echo "SKIPPED: no tmpfs could be mounted here"; exit 77; }
unset JOB_COMPLETION_INDEX HALVANE_SHARD_COUNT SLURM_ARRAY_TASK_ID SLURM_ARRAY_TASK_COUNT HALVANE_NAMED_PARTIALS

sox -n -r 48000 -b 16 -c 2 "$work/short.wav" synth 8 pinknoise gain -6 2> /dev/null
page=4096

# fill_leaving BYTES: fills the disk so that BYTES (a whole number of pages) stay free.
fill_leaving() {
  local free
  rm -f "$disk/filler"
  free=$(df --output=avail -B1 "$disk" | tail -n 1 | tr -d ' ')
  head -c $((free - $1)) /dev/zero > "$disk/filler"
}

# check_failed NAME LOG STATUS FILE: the run ended with status 1, said why in one line naming
# FILE, and left neither FILE nor a hidden file on the disk.
check_failed() {
  local name=$1 log=$2 status=$3 file=$4
  [ "$status" = 1 ] || { cat "$log" >&2; fail "$name: a full disk gave exit status $status"; }
  grep -q "^halvane-upmix: $file: .*\(No space left on device\|disk full\)" "$log" || { cat "$log" >&2; fail "$name: no one-line error names $file and the full disk"; }
  [ ! -e "$file" ] || fail "$name: $(basename "$file") was committed on a full disk ($(stat -c %s "$file") bytes)"
  [ -z "$(find "$disk" -name '.*' ! -path "$disk")" ] || fail "$name: hidden files left: $(find "$disk" -name '.*')"
}

# The JSON report, bigger than the page left.
fill_leaving $page
status=0; "$program" "$work/short.wav" -o "$work/out.wav" --report "$disk/report.json" --quiet > /dev/null 2> "$work/report.log" || status=$?
check_failed report "$work/report.log" "$status" "$disk/report.json"
echo "  the report: status 1, nothing committed"

# A manifest job's sidecar: the output fits, its sidecar does not. The output stays (the job
# renders again, as after any stop between output and sidecar); the job is recorded failed.
rm -f "$disk/filler"
mkdir -p "$disk/catalogue/in"
cp "$work/short.wav" "$disk/catalogue/in/a.wav"
printf 'input,output\nin/a.wav,out/a-714.wav\n' > "$disk/catalogue/manifest.csv"
mkdir -p "$disk/catalogue/out"
output_bytes=$(stat -c %s "$work/out.wav")
fill_leaving $(((output_bytes + page - 1) / page * page + page))
status=0; "$program" --manifest "$disk/catalogue/manifest.csv" --summary-dir "$work/reports" --quiet > /dev/null 2> "$work/sidecar.log" || status=$?
check_failed sidecar "$work/sidecar.log" "$status" "$disk/catalogue/out/a-714.wav.json"
grep -q '"status": "failed"' "$work/reports/summary-0-of-1.jsonl" || fail "sidecar: the job is not recorded as failed"
echo "  the sidecar: status 1, nothing committed, the job recorded failed"

# A worker's summary, on a disk with no page left; the catalogue is elsewhere.
mkdir -p "$disk/reports" "$work/catalogue/in"
cp "$work/short.wav" "$work/catalogue/in/a.wav"
cp "$disk/catalogue/manifest.csv" "$work/catalogue/"
fill_leaving 0
status=0; "$program" --manifest "$work/catalogue/manifest.csv" --summary-dir "$disk/reports" --quiet > /dev/null 2> "$work/summary.log" || status=$?
[ "$status" = 1 ] || { cat "$work/summary.log" >&2; fail "summary: a full summary disk gave exit status $status"; }
grep -q "^halvane-upmix: $disk/reports/summary-0-of-1.jsonl: cannot append the job record: " "$work/summary.log" \
  || { cat "$work/summary.log" >&2; fail "summary: no one-line error names the summary"; }
echo "  the summary: status 1, the lost record reported"
echo "PASS"
