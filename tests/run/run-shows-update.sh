#!/usr/bin/env bash
# run-shows-update.sh BUILD_DIR SCREENSHOT: what "./brelvon run --latest 0.4.0"
# runs after its set-up, without a display: the standalone against the local
# service, which announces 0.4.0. The running program must show the studio's
# update notice, a band of the studio's amber (#f4dcaa) across the top.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 shot=$2
rm -f "$shot"
env -u DISPLAY "$here/../../setup/run-studio.sh" "$build" --latest 0.4.0 --screenshot "$shot"
read -r widest width < <(python3 "$here/../support/colour-band.py" "$shot" f4dcaa)
if [ "$widest" -ge $(( width * 3 / 4 )) ]; then
  echo "ok   the running program shows the update notice (screenshot: $shot)"
else
  echo "FAIL no update notice in $shot (widest band of its colour: $widest of $width px)"
  exit 1
fi
