#!/usr/bin/env bash
# run-tests.sh NPM_DIR STUDIO_ROOT SCREENSHOT_DIR ARTEFACT_DIR BRIDGE_SCRIPT MIDNAM_DTD_DIR:
# runs the studio's browser tests in Debian's chromium against the built studio
# root and the built bridge script, with the test packages from NPM_DIR
# (installed there first when the set-up has not done so yet). Screenshots go
# to SCREENSHOT_DIR; the MIDNAM corpus table and the exported files to
# ARTEFACT_DIR; exported MIDNAM files are validated against the document type
# in MIDNAM_DTD_DIR.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
npm_dir=$1
export STUDIO_ROOT=$2 SCREENSHOT_DIR=$3 ARTEFACT_DIR=$4 BRIDGE_SCRIPT=$5 MIDNAM_DTD_DIR=$6

command -v chromium >/dev/null || { echo "chromium is not installed (setup/packages.txt)" >&2; exit 1; }
[ -f "$STUDIO_ROOT/studio/plugin/app/index.html" ] || { echo "no studio in $STUDIO_ROOT (build first)" >&2; exit 1; }
packages=$("$here/install-packages.sh" "$npm_dir")

export NODE_PATH=$packages/node_modules
cd "$here"
exec timeout 900 node --test --test-concurrency=2 ./*.test.js
