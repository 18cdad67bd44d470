#!/usr/bin/env bash
# run-tests.sh NPM_DIR SCREENSHOT_DIR: installs the locked test packages into
# NPM_DIR (once per lock file; outside the clone) and runs the studio's
# browser tests in Debian's chromium.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
npm_dir=$1
export SCREENSHOT_DIR=$2

command -v chromium >/dev/null || { echo "chromium is not installed (setup/packages.txt)" >&2; exit 1; }

stamp=$(sha256sum "$here/package-lock.json" | cut -c1-16)
mkdir -p "$npm_dir"
exec 9>"$npm_dir/.lock"; flock 9
if [ "$(cat "$npm_dir/.installed" 2>/dev/null)" != "$stamp" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && timeout 300 npm ci --no-audit --no-fund --update-notifier=false --cache "$npm_dir/.npm-cache" --loglevel=error)
  echo "$stamp" > "$npm_dir/.installed"
fi
exec 9>&-

export NODE_PATH=$npm_dir/node_modules
exec timeout 600 node --test --test-concurrency=1 "$here/studio.test.js"
