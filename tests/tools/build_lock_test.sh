#!/usr/bin/env bash
# A build that must wait for the build lock says so at once, naming the process that holds it,
# and goes on once the lock is free. Uses a lock of its own, never the machine's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'kill "$holder" 2> /dev/null || true; rm -rf "$work"' EXIT
export HALVANE_BUILD_LOCK=$work/build.lock
fail() { echo "FAIL: $*" >&2; exit 1; }

# The holder keeps the lock until its release file appears.
bash -c 'source "$1/tools/build-lock.sh"; exec 9> "$build_lock_file"; build_lock_take 9
  touch "$2/held"; while [ ! -e "$2/release" ]; do sleep 0.05; done' _ "$root" "$work" &
holder=$!
for _ in $(seq 200); do [ -e "$work/held" ] && break; sleep 0.05; done
[ -e "$work/held" ] || fail "the holder never took the lock"

bash -c 'source "$1/tools/build-lock.sh"; exec 9> "$build_lock_file"; build_lock_take 9; echo taken' _ "$root" \
  > "$work/waiter.out" 2> "$work/waiter.err" &
waiter=$!
for _ in $(seq 200); do grep -q "waiting for the build lock" "$work/waiter.err" && break; sleep 0.05; done
grep -q "waiting for the build lock $HALVANE_BUILD_LOCK, held by process $holder " "$work/waiter.err" \
  || fail "the waiter did not name the holder: $(cat "$work/waiter.err")"
[ ! -s "$work/waiter.out" ] || fail "the waiter took a lock that was held"

touch "$work/release"
wait "$waiter" || fail "the waiter failed once the lock was free"
grep -qx taken "$work/waiter.out" || fail "the waiter did not go on once the lock was free"
grep -q "took the build lock after" "$work/waiter.err" || fail "the waiter did not say it took the lock"
echo "PASS: the waiting build named process $holder as the holder, then took the lock"
