#!/usr/bin/env bash
# run-tests.sh NPM_DIR SCREENSHOT_DIR: runs the studio's browser tests in
# Debian's chromium, with the test packages from NPM_DIR (installed there
# first when the set-up has not done so yet).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
npm_dir=$1
export SCREENSHOT_DIR=$2

command -v chromium >/dev/null || { echo "chromium is not installed (setup/packages.txt)" >&2; exit 1; }
"$here/install-packages.sh" "$npm_dir"

export NODE_PATH=$npm_dir/node_modules
exec timeout 600 node --test "$here/studio.test.js"
