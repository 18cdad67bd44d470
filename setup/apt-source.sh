#!/usr/bin/env bash
# Downloads a Debian source package through a private apt configuration, so the
# machine's own apt sources are never touched. Usage:
#   apt-source.sh SUITE PACKAGE=VERSION DESTDIR
# Leaves the package's files (.dsc, orig tarballs, ...) in DESTDIR.
set -euo pipefail
suite=$1 pkg=$2 dest=$3
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
conf=$(dirname "$dest")/apt-$suite
mkdir -p "$conf/lists/partial" "$dest"
echo "deb-src $mirror $suite main" > "$conf/sources.list"
opts=(-o "Dir::Etc::sourcelist=$conf/sources.list" -o "Dir::Etc::sourceparts=-"
      -o "Dir::State::Lists=$conf/lists" -o "APT::Sandbox::User=root")
if [ -z "$(ls "$conf/lists" 2>/dev/null | grep -v partial)" ]; then
  apt-get "${opts[@]}" update -qq
fi
cd "$dest"
apt-get "${opts[@]}" source --download-only -qq "$pkg"
