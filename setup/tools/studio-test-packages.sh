#!/usr/bin/env bash
# studio-test-packages.sh CACHE: installs the npm packages of the studio's
# browser tests into a folder of CACHE/npm-studio. Debian's nodejs comes
# without npm, so Debian's npm is added where no npm is on PATH (a Node.js
# that brings its own npm is left alone).
set -euo pipefail
cache=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

command -v node >/dev/null || { echo "studio-test-packages: node is missing (setup/packages.txt)" >&2; exit 1; }
if ! command -v npm >/dev/null; then
  echo "installing Debian's npm"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends npm >/dev/null \
    || { apt-get update -qq && apt-get install -y -qq --no-install-recommends npm >/dev/null; }
fi
dir=$("$here/tests/studio/install-packages.sh" "$cache/npm-studio")
echo "studio test packages are ready in $dir"
