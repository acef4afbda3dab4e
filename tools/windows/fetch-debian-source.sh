#!/usr/bin/env bash
# fetch-debian-source.sh DIR PACKAGE...
# Unpacks the source packages of Debian 12 (bookworm main) into DIR/<package>-<version>, through apt lists of
# its own under DIR: the machine's apt configuration and lists stay as they are.
set -euo pipefail
dir=$1; shift
mkdir -p "$dir/apt/lists/partial"
cat > "$dir/apt/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
apt_options=(-o Dir::Etc::SourceList="$dir/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$dir/apt/lists" -o Dir::Cache::archives="$dir/apt/archives" -o APT::Get::Only-Source=true -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq
cd "$dir"
for package in "$@"; do
  apt-get "${apt_options[@]}" source -qq --download-only "$package"
  dsc=$(ls -t "$package"_*.dsc | head -1)
  dpkg-source --no-check -x "$dsc" > /dev/null
done
