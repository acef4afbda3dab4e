#!/usr/bin/env bash
# The container image (tools/build-image.sh) run as the workers of a Kubernetes Indexed Job
# would run it: as the image's unprivileged user on a read-only root file system, the catalogue
# (owned by that user, as a volume with fsGroup is) mounted at /catalogue, JOB_COMPLETION_INDEX
# set per worker and HALVANE_SHARD_COUNT for all, no network. Its outputs are the host's renders,
# byte for byte; then the merge runs from the image too. A host run over the same folder finds
# every job up to date and a host merge finds every job run: the records hold paths relative to
# the manifest, not /catalogue.
#   container_worker_test.sh PROGRAM      (the host's renderer, from the same build tree)
# Needs root, podman, runc and mmdebstrap; exits 77 (skipped) without them.
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/catalogue_fixture.sh"
source "$root/tools/podman-env.sh"

[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: the image is built and run as root"; exit 77; }
for tool in podman runc mmdebstrap; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed (tools/install-deps.sh)"; exit 77; }
done

work=$(mktemp -d /tmp/halvane-container.XXXXXX)
image=localhost/halvane-upmix:test-$$
cleanup() {
  podman rmi --force "$image" > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
unset JOB_COMPLETION_INDEX HALVANE_SHARD_COUNT HALVANE_NAMED_PARTIALS

t=$(date +%s)
bash "$root/tools/build-image.sh" "$image" > "$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the image did not build"; }
grep '^base: ' "$work/build.log"
echo "image built in $(($(date +%s) - t)) s: $(podman image inspect --format "{{.Size}}" "$image" | numfmt --to=iec) with its Debian base"

user=$(podman "${podman_options[@]}" run --rm --network=none --entrypoint /usr/bin/id "$image" -u)
[ "$user" != 0 ] || fail "the image runs as root by default"
echo "the image runs as user $user"

make_catalogue "$work/catalogue" 6 1
mkdir -p "$work/host"
cp -r "$work/catalogue/in" "$work/catalogue/manifest.csv" "$work/host/"
chown -R "$user" "$work/catalogue"

# Three pods of an Indexed Job with completions: 3; the last merges.
t=$(date +%s)
for index in 0 1 2; do
  podman "${podman_options[@]}" run --rm --network=none --read-only --read-only-tmpfs=false -v "$work/catalogue:/catalogue" \
    -e JOB_COMPLETION_INDEX=$index -e HALVANE_SHARD_COUNT=3 "$image" \
    --manifest /catalogue/manifest.csv --jobs 1 --summary-dir /catalogue/reports --quiet > "$work/pod-$index.log" 2>&1 \
    || { cat "$work/pod-$index.log"; fail "pod $index failed"; }
  grep -q "^shard $index/3 (JOB_COMPLETION_INDEX): 2 of 6 jobs" "$work/pod-$index.log" || { cat "$work/pod-$index.log"; fail "pod $index did not take shard $index/3"; }
done
podman "${podman_options[@]}" run --rm --network=none --read-only --read-only-tmpfs=false -v "$work/catalogue:/catalogue" "$image" \
  --merge-reports /catalogue/reports --manifest /catalogue/manifest.csv --report /catalogue/catalogue.json > "$work/merge.log" \
  || { cat "$work/merge.log"; fail "the merge in the container failed"; }
echo "3 pods and the merge ran in $(($(date +%s) - t)) s"
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); assert r["jobs"] == 6 and r["rendered"] == 6 and r["failed"] == 0, r' \
  "$work/catalogue/catalogue.json" || fail "the merged report does not count 6 rendered jobs"

"$program" --manifest "$work/host/manifest.csv" --jobs 1 --quiet > /dev/null || fail "the host's run failed"
for output in $(catalogue_outputs "$work/catalogue"); do
  cmp "$work/catalogue/$output" "$work/host/$output" || fail "$output from the container differs from the host's"
  [ "$(soxi -c "$work/catalogue/$output")" = 12 ] || fail "sox does not read $output as 12 channels"
done
assert_no_debris "$work/catalogue/out"

# The same catalogue seen from the host, at another path than /catalogue.
"$program" --manifest "$work/catalogue/manifest.csv" --jobs 1 --quiet > "$work/host-over.log" || fail "the host's run over the pods' catalogue failed"
[ "$(grep -c '^up to date ' "$work/host-over.log")" = 6 ] || { cat "$work/host-over.log"; fail "the host rendered jobs that the pods had rendered"; }
"$program" --merge-reports "$work/catalogue/reports" --manifest "$work/catalogue/manifest.csv" --report "$work/host-merge.json" > /dev/null \
  || fail "the host's merge of the pods' summaries failed (jobs not run?)"
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); assert r["jobs"] == 6 and not r["notRun"], r' "$work/host-merge.json" \
  || fail "the host's merge does not find the pods' 6 jobs"
echo "PASS: 6 jobs rendered by 3 indexed pods of the image as user $user, identical to the host's renders, up to date and merged on the host"
