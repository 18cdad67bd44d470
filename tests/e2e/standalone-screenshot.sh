#!/usr/bin/env bash
# standalone-screenshot.sh STANDALONE SCREENSHOT.png
# Starts the standalone program with "BRELVON_URL" at a local page, waits until
# the page reports that it runs inside the standalone, keeps a screenshot of
# the screen and checks that no web-view child process is left behind.
set -euo pipefail
standalone=$1 screenshot=$2
here=$(cd "$(dirname "$0")" && pwd)
log=$(mktemp)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

python3 -m http.server --bind 127.0.0.1 --directory "$here/page" "$port" 2>"$log" >/dev/null &
server=$!
program=
cleanup() {
  [ -n "$program" ] && kill -TERM -- "-$program" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

BRELVON_URL=http://127.0.0.1:$port/standalone.html setsid "$standalone" >/dev/null 2>&1 &
program=$!

status=1
for _ in $(seq 600); do
  if grep -q 'GET /seen?format=Standalone&version=0.3.9' "$log"; then status=0; break; fi
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if [ $status = 0 ]; then
  echo "ok   the standalone shows the page from BRELVON_URL and reports format Standalone"
  sleep 1
  mkdir -p "$(dirname "$screenshot")"
  import -window root "$screenshot"
  echo "ok   screenshot kept in $screenshot"
else
  echo "FAIL the page did not report from inside the standalone"
  cat "$log"
fi

# The whole process group goes, the web-view child with it.
kill -TERM -- "-$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=
pattern="$(printf '%s' "$standalone" | sed 's/[][\.*^$+?(){}|]/\\&/g') --juce-gtkwebkitfork-child"
for _ in $(seq 50); do
  pgrep -f -- "$pattern" >/dev/null || break
  sleep 0.1
done
if pgrep -a -f -- "$pattern"; then
  echo "FAIL a web-view child process outlived the standalone"
  pkill -f -- "$pattern" || true
  status=1
fi
exit $status
