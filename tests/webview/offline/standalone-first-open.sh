#!/usr/bin/env bash
# standalone-first-open.sh STANDALONE --shots DIR [...]: the standalone program
# opened where the service cannot be reached (run by run-offline-e2e.sh, which
# adds the options). The program cannot be asked about its page, so the screen
# is: within 10 s the built-in studio's offline notice, a wide band of its own
# amber (#f4dcaa) near the top, must be up. Then a few real clicks land in the
# tone list and the window is closed as a window manager closes it; the state
# the program saves on closing must hold a tone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/webview-run.sh"
. "$here/../../support/studio-window.sh"
standalone=$1; shift
shots=
while [ $# -gt 0 ]; do
  case $1 in --shots) shots=$2; shift 2 ;; *) shift ;; esac
done
mkdir -p "$shots"
shot=$shots/offline-standalone-first-open.png
work=$(mktemp -d)
program= atoms=
cleanup() {
  [ -z "$program" ] || stop_group "$program" KILL
  [ -z "$atoms" ] || kill "$atoms" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/../../support/close-window.py" --prepare >"$work/atoms" &
atoms=$!
for _ in $(seq 50); do grep -q ready "$work/atoms" && break; sleep 0.1; done

setsid "$standalone" >"$work/log" 2>&1 &
program=$!
started=$(date +%s%N)
shown=no
while [ $(( ($(date +%s%N) - started) / 1000000 )) -lt 10000 ]; do
  sleep 0.25
  if studio_window_shown "$program" "$shot"; then shown=yes; break; fi
done
echo "the window was checked $(( ($(date +%s%N) - started) / 1000000 )) ms after the start"
if [ $shown != yes ]; then
  echo "FAIL within 10 s the standalone shows the built-in studio's offline notice (screenshot: $shot)"
  tail -n 20 "$work/log"
  exit 1
fi
echo "ok   within 10 s the standalone shows the built-in studio's offline notice (screenshot: $shot)"

# Rows of the tone list fill the lower half; one of these lands on a tone.
sleep 1
for part in 55 65 75; do
  xdotool mousemove --sync $(( X + 60 )) $(( Y + HEIGHT * part / 100 )) click 1
  sleep 0.3
done
sleep 1

python3 "$here/../../support/close-window.py" "$window"
for _ in $(seq 100); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
  echo "FAIL the standalone did not quit when its window was closed"
  exit 1
fi
program=

# The standalone keeps the processor's state in its settings file.
state=$(python3 "$here/../../support/standalone-state.py" "$HOME/.config/Brelvon.settings") \
  || { echo "FAIL the standalone saved no state in its settings file"; exit 1; }
python3 - "$state" <<'PY'
import json, sys
state = json.loads(sys.argv[1])
tone = state.get("tone") or {}
if tone.get("name") and all(isinstance(tone.get(k), int) for k in ("msb", "lsb", "pc")):
    print("ok   a tone clicked in the standalone's built-in studio is in the state it saved: " + tone["name"])
else:
    print("FAIL the state the standalone saved holds no clicked tone: " + json.dumps(state))
    sys.exit(1)
PY
