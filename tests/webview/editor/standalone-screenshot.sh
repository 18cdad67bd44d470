#!/usr/bin/env bash
# standalone-screenshot.sh STANDALONE SCREENSHOT.png
# Starts the standalone program with "BRELVON_URL" at a local page, waits until
# the page reports that it runs inside the standalone (where grooves run on
# their own clock and the program has MIDI inputs of its own), keeps a screenshot of
# the screen and checks that no web-view child process is left behind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/webview-run.sh"
standalone=$1 screenshot=$2
version=$(head -n 1 "$here/../../../VERSION")
log=$(mktemp)
port=$(free_port)

python3 -m http.server --bind 127.0.0.1 --directory "$here/page" "$port" 2>"$log" >/dev/null &
server=$!
program=
cleanup() {
  [ -n "$program" ] && stop_group "$program"
  kill "$server" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

mark_run
BRELVON_URL=http://127.0.0.1:$port/standalone.html setsid "$standalone" >/dev/null 2>&1 &
program=$!

status=1
for _ in $(seq 600); do
  if grep -qF "GET /seen?format=Standalone&version=$version&grooveClock=own&inputs=true " "$log"; then status=0; break; fi
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if [ $status = 0 ]; then
  echo "ok   the standalone shows the page from BRELVON_URL and reports format Standalone, its own groove clock and inputs"
  sleep 1
  mkdir -p "$(dirname "$screenshot")"
  import -window root "$screenshot"
  echo "ok   screenshot kept in $screenshot"
else
  echo "FAIL the page did not report from inside the standalone"
  cat "$log"
fi

# The whole process group goes, the web-view child with it.
stop_group "$program"
wait "$program" 2>/dev/null || true
program=
webview_children_left "$standalone" standalone || status=1
exit $status
