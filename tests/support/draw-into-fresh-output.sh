#!/usr/bin/env bash
# Runs a drawing program into an output (file or folder) removed first, so that a picture left
# by an earlier build can never stand in for one that this build failed to draw.
#   draw-into-fresh-output.sh PROGRAM OUTPUT
set -euo pipefail
rm -rf "$2"
exec "$1" "$2"
