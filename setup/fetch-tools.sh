#!/usr/bin/env bash
# Fetches and builds the test tools into CACHE/tools: each tool has a script of
# its own beside this one (setup/tools/*.sh), run in name order.
set -euo pipefail
cache=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$cache/tools"
for tool in "$here"/tools/*.sh; do
  [ -e "$tool" ] || continue
  echo "-- $(basename "$tool" .sh)"
  "$tool" "$cache" || { echo "fetch-tools: $(basename "$tool") failed" >&2; exit 1; }
done
