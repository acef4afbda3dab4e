# Sourced by the build scripts: the machine's build lock, taken so that two builds never share
# the machine's cores. A build that has to wait says so, with the process that holds the lock.
#   source tools/build-lock.sh
#   build_lock_take FD   # takes the lock on descriptor FD (opened on $build_lock_file), waiting if need be
build_lock_file=${HALVANE_BUILD_LOCK:-/tmp/halvane-build.lock}
# Who holds the lock, written by its holder once it has the lock (the lock's own record in
# /proc/locks names the short-lived flock command, not the build).
build_lock_note=$build_lock_file.holder

build_lock_take() {
  local fd=$1 holder waited_from
  if ! flock -n "$fd"; then
    holder=$(cat "$build_lock_note" 2> /dev/null || true)
    if [ -n "$holder" ] && kill -0 "${holder%% *}" 2> /dev/null; then
      holder="process $holder"
    else
      holder="a process that left no note"
    fi
    echo "waiting for the build lock $build_lock_file, held by $holder" >&2
    waited_from=$SECONDS
    flock "$fd"
    echo "took the build lock after $((SECONDS - waited_from)) s" >&2
  fi
  echo "$$ ($(tr '\0' ' ' < /proc/$$/cmdline | cut -c 1-160)) in $PWD" > "$build_lock_note" 2> /dev/null || true
}
