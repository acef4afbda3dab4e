# Sourced by the scripts that run podman: the settings it needs on these machines (Debian's
# defaults fail here with "setrlimit RLIMIT_NOFILE: Operation not permitted", then "cgroups in
# hybrid mode not supported"): no default ulimits, runc, and cgroups managed by files.
#   podman "${podman_options[@]}" run ...
export CONTAINERS_CONF
CONTAINERS_CONF="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/containers.conf"
podman_options=(--runtime=runc --cgroup-manager=cgroupfs)
