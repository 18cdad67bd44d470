#!/usr/bin/env bash
# install-packages.sh NPM_DIR: installs the locked packages of the studio's
# browser tests (package-lock.json) into NPM_DIR, once per lock file; NPM_DIR
# lies outside the clone.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
npm_dir=$1

# Node.js trusts only its own certificate list; let it also trust the
# system's, as apt and curl do (a site's own authority lives there).
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r /etc/ssl/certs/ca-certificates.crt ]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi

stamp=$(sha256sum "$here/package-lock.json" | cut -c1-16)
mkdir -p "$npm_dir"
exec 9>"$npm_dir/.lock"; flock 9
if [ "$(cat "$npm_dir/.installed" 2>/dev/null)" != "$stamp" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && timeout 300 npm ci --no-audit --no-fund --update-notifier=false --cache "$npm_dir/.npm-cache" --loglevel=error)
  echo "$stamp" > "$npm_dir/.installed"
fi
