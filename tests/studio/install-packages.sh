#!/usr/bin/env bash
# install-packages.sh NPM_DIR: installs the locked packages of the studio's
# browser tests (package-lock.json) into a folder of NPM_DIR named after the
# lock file, once per lock file, and prints that folder. NPM_DIR lies outside
# the clone; clones with other lock files keep folders of their own there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Node.js trusts only its own certificate list; let it also trust the
# system's, as apt and curl do (a site's own authority lives there).
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r /etc/ssl/certs/ca-certificates.crt ]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi

stamp=$(sha256sum "$here/package-lock.json" | cut -c1-16)
dir=$1/$stamp
mkdir -p "$dir"
exec 9>"$dir/.lock"; flock 9
if [ ! -f "$dir/.installed" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$dir/"
  (cd "$dir" && timeout 300 npm ci --no-audit --no-fund --update-notifier=false --cache "$1/.npm-cache" --loglevel=error) >&2
  touch "$dir/.installed"
fi
echo "$dir"
