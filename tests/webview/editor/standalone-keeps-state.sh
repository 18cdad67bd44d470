#!/usr/bin/env bash
# standalone-keeps-state.sh STANDALONE: the standalone program keeps its state
# as it goes. A page (through "BRELVON_URL") selects a tone and saves a page
# state; 3 s later the program is killed with SIGKILL, as a crash or a power
# cut ends it, before it could save anything on closing. Started again, it
# gives the page both back. Between the write and the kill, with nothing
# changing, the settings file is not written again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/webview-run.sh"
standalone=$1
settings=$HOME/.config/Brelvon.settings
work=$(mktemp -d)
port=$(free_port)
program=

python3 -m http.server --bind 127.0.0.1 --directory "$here/page" "$port" 2>"$work/log" >/dev/null &
server=$!
cleanup() {
  [ -z "$program" ] || stop_group "$program" KILL
  kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits up to 30 s for the page to ask the server for a path beginning so.
page_said() {
  for _ in $(seq 300); do
    grep -q "GET $1" "$work/log" && return 0
    kill -0 "$program" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

mark_run
token=kept-$RANDOM
BRELVON_URL="http://127.0.0.1:$port/standalone-state.html?change=$token" setsid "$standalone" >"$work/first.out" 2>&1 &
program=$!
if ! page_said "/changed?ui=$token"; then
  echo "FAIL the page in the standalone did not make its change"
  cat "$work/log"; tail -n 20 "$work/first.out"
  exit 1
fi
changed=$(now_ms)

# Until the kill: when the state first holds the change (read from one and
# the same file: its inode is the same before and after the read), and
# whether the file is written again after that.
stamp() { stat -c %i.%Y "$settings" 2>/dev/null || true; }
written= writes_after=0 last=
while [ $(( $(now_ms) - changed )) -lt 3000 ]; do
  if [ -z "$written" ]; then
    before=$(stamp)
    if python3 "$here/../../support/standalone-state.py" "$settings" 2>/dev/null | grep -q "\"ui\": \"$token\"" \
       && [ "$(stamp)" = "$before" ]; then
      written=$(( $(now_ms) - changed )) last=$before
    fi
  elif [ "$(stamp)" != "$last" ]; then
    writes_after=$(( writes_after + 1 )) last=$(stamp)
  fi
  sleep 0.05
done
stop_group "$program" KILL
wait "$program" 2>/dev/null || true
program=
status=0
webview_children_left "$standalone" "killed standalone" || status=1

if [ -n "$written" ]; then
  echo "info the settings file held the change $written ms after the page made it"
else
  echo "FAIL the settings file did not hold the change 3 s after it was made"
  status=1
fi
if [ "$writes_after" = 0 ]; then
  echo "ok   with nothing changing, the settings file was not written again before the kill"
else
  echo "FAIL with nothing changing, the settings file was written $writes_after more times"
  status=1
fi

BRELVON_URL="http://127.0.0.1:$port/standalone-state.html" setsid "$standalone" >"$work/second.out" 2>&1 &
program=$!
if page_said "/restored?ui=$token&tone=$token"; then
  echo "ok   started again after SIGKILL, the standalone gives the page its state and tone back"
else
  echo "FAIL started again after SIGKILL, the standalone lost the change"
  grep 'GET /restored' "$work/log" || true
  status=1
fi
stop_group "$program"
wait "$program" 2>/dev/null || true
program=
webview_children_left "$standalone" standalone || status=1
exit $status
