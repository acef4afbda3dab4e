# Sourced by tests: a one-node Slurm cluster on this machine, with its own munge key, ports and
# scratch folder, for as long as the test runs.
#   source tools/slurm-cluster.sh
#   slurm_cluster_start DIR [CPUS]   # DIR: an empty scratch folder; exports SLURM_CONF
#   slurm_cluster_stop        # also call it from the test's EXIT trap
# Needs root (the daemons run as root) and the packages slurm-wlm and munge
# (tools/install-deps.sh). Nothing outside DIR is read or written, no /etc state is used,
# and every connection stays on 127.0.0.1.
slurm_cluster_pids=()

slurm_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

slurm_cluster_start() {
  local dir=$1 host ctld_port slurmd_port
  host=$(hostname -s)
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  chmod 0700 "$dir/munge"
  head -c 1024 /dev/urandom > "$dir/munge/munge.key"
  chmod 0400 "$dir/munge/munge.key"
  munged --foreground --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
    --log-file="$dir/munge/munged.log" --pid-file="$dir/munge/munged.pid" \
    --seed-file="$dir/munge/munged.seed" > /dev/null 2>&1 &
  slurm_cluster_pids+=($!)

  ctld_port=$(slurm_free_port)
  slurmd_port=$(slurm_free_port)
  # No cgroup plug-ins (process tracking by the process tree), no accounting; one node reached on
  # the loopback address, with CPUS task slots (default 4) whatever the cores: a small array then
  # runs at once instead of waiting for each slot's clean-up between tasks. Credentials last 10 s
  # rather than 120: a requeued task is held back that long, until the node has forgotten the
  # revoked credential of its earlier run (started sooner, the node refuses it and the task fails),
  # and the whole queue is looked at every second, so that it starts once its time has come.
  cat > "$dir/slurm.conf" <<CONF
ClusterName=halvane-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket,cred_expire=10
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=sched_min_interval=0,sched_interval=1
MpiDefault=none
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=5
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=${2:-4} State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$dir/slurm.conf"

  local i
  for i in $(seq 50); do [ -S "$dir/munge/socket" ] && break; sleep 0.1; done
  [ -S "$dir/munge/socket" ] || { cat "$dir/munge/munged.log" >&2; echo "munged did not start" >&2; return 1; }
  slurmctld -D -i > "$dir/slurmctld.out" 2>&1 &
  slurm_cluster_pids+=($!)
  slurmd -D > "$dir/slurmd.out" 2>&1 &
  slurm_cluster_pids+=($!)
  for i in $(seq 300); do
    if [ "$(sinfo -h -o %t 2>/dev/null)" = idle ]; then return 0; fi
    sleep 0.1
  done
  echo "the Slurm node did not come up:" >&2
  tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 || true
  return 1
}

slurm_cluster_stop() {
  local pid
  [ ${#slurm_cluster_pids[@]} -gt 0 ] || return 0
  # Jobs first, so that no task outlives the cluster.
  if [ -n "${SLURM_CONF:-}" ]; then scancel --full --quiet --user=root 2>/dev/null || true; fi
  for pid in "${slurm_cluster_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${slurm_cluster_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  slurm_cluster_pids=()
}
