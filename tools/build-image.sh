#!/usr/bin/env bash
# Builds the container image of the offline renderer (Containerfile) without a registry: a Debian
# 12 base made by mmdebstrap from this machine's apt sources, holding only what the project's
# Debian package depends on, then the package from tools/make-package.sh installed on it.
#   bash tools/build-image.sh [IMAGE]      (default localhost/halvane-upmix:latest)
# The base is kept in build/container/ under a name made of its packages, so it is made again
# only when the package's dependencies change. Needs root, podman, runc and mmdebstrap
# (tools/install-deps.sh). Prints the image's name on its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
image=${1:-localhost/halvane-upmix:latest}
source tools/podman-env.sh

deb=$(bash tools/make-package.sh | sed -n 's/^Package: \(.*\.deb\)$/\1/p')
[ -f "$deb" ] || { echo "tools/make-package.sh made no package" >&2; exit 1; }

# The package's dependencies, first of any alternatives, without versions.
packages=$(dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | grep . | sort -u | paste -sd, -)
# Only Debian's essential set and those packages, without documents and translations.
variant=essential
trim='rm -rf "$1"/usr/share/doc/* "$1"/usr/share/man/* "$1"/usr/share/info/* "$1"/usr/share/locale/*'
key=$(echo "bookworm $variant $packages $trim" | sha256sum | cut -c1-16)
mkdir -p build/container
base_tar="build/container/base-$key.tar"
base_image="localhost/halvane-upmix-base:$key"
if [ -f "$base_tar" ]; then
  echo "base: $base_tar (kept from an earlier build)"
else
  started=$(date +%s)
  rm -f build/container/base-*.tar
  mmdebstrap --quiet --format=tar --variant=$variant --include="$packages" --customize-hook="$trim" \
    bookworm "$base_tar.part" 2> build/container/mmdebstrap.log \
    || { cat build/container/mmdebstrap.log >&2; rm -f "$base_tar.part"; exit 1; }
  mv "$base_tar.part" "$base_tar"
  echo "base: $base_tar made by mmdebstrap in $(($(date +%s) - started)) s"
fi
if ! podman image exists "$base_image"; then
  # Bases made for earlier dependencies go.
  podman images --format '{{.Repository}}:{{.Tag}}' | grep -x "${base_image%:*}:.*" | xargs -r podman rmi > /dev/null || true
  podman import --quiet "$base_tar" "$base_image" > /dev/null
fi

# The build sees only the package and the Containerfile.
context=$(mktemp -d)
trap 'rm -rf "$context"' EXIT
cp "$deb" "$context/"
podman "${podman_options[@]}" build --quiet --network=none --build-arg "BASE=$base_image" \
  -t "$image" -f "$root/Containerfile" "$context" > /dev/null
echo "$image"
