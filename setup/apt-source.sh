#!/usr/bin/env bash
# Downloads a Debian source package through a private apt configuration, so the
# machine's own apt sources are never touched. Usage:
#   apt-source.sh SUITE PACKAGE=VERSION DESTDIR [SHA256=FILE...]
# Leaves the package's files (.dsc, orig tarballs, ...) in DESTDIR.
#
# With SHA256=FILE pairs, those files of DESTDIR are what is wanted and their
# checksums decide, not apt-get: nothing is downloaded when they are all there
# already, and apt-get's failure is ignored (the archive here lacks some
# packages' .dsc or .debian.tar.xz, which apt-get reports after the tarballs
# have arrived). A file missing or damaged afterwards fails, with apt-get's
# output shown.
set -euo pipefail
suite=$1 pkg=$2 dest=$3
shift 3

all_intact() {
  local pair
  for pair in "$@"; do
    [ -f "$dest/${pair#*=}" ] || return 1
    echo "${pair%%=*}  $dest/${pair#*=}" | sha256sum --quiet -c - >/dev/null 2>&1 || return 1
  done
}

if [ $# -gt 0 ] && all_intact "$@"; then
  exit 0
fi

mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
conf=$(dirname "$dest")/apt-$suite
mkdir -p "$conf/lists/partial" "$dest"
echo "deb-src $mirror $suite main" > "$conf/sources.list"
opts=(-o "Dir::Etc::sourcelist=$conf/sources.list" -o "Dir::Etc::sourceparts=-"
      -o "Dir::State::Lists=$conf/lists" -o "APT::Sandbox::User=root")
download() {
  if [ -z "$(ls "$conf/lists" 2>/dev/null | grep -v partial)" ]; then
    apt-get "${opts[@]}" update -qq
  fi
  cd "$dest" && apt-get "${opts[@]}" source --download-only -qq "$pkg"
}

if [ $# -eq 0 ]; then
  download
  exit
fi

log=$dest.log
(download) >"$log" 2>&1 || true
all_intact "$@" || { cat "$log" >&2; echo "apt-source: $pkg: files missing or damaged in $dest" >&2; exit 1; }
