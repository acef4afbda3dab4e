#!/usr/bin/env bash
# The cluster stages of the test command, in a Release tree that is built and tested already:
# "partial files" (renders killed with SIGKILL leave nothing behind), "slurm array" (the
# catalogue as a job array on a one-node cluster started here) and "container image" (the
# image built from the package and run as Indexed Job pods). Each prints its figures.
#   tools/run-cluster-tests.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-$root/build}" && pwd)
source "$root/tools/stage-times.sh"
cd "$dir"
status=0
for stage in "partial files:partial_files" "slurm array:slurm_array" "container image:container_worker"; do
  ctest --output-on-failure --verbose -R "^renderer_${stage#*:}\$" || status=1
  stage_end "${stage%%:*}"
done
exit $status
