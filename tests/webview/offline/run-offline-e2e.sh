#!/usr/bin/env bash
# run-offline-e2e.sh KIND SHOTS_DIR WEBVIEW_OWNER COMMAND...: runs COMMAND with
# "--kind KIND --shots SHOTS_DIR --port N" added, inside a network namespace
# with only loopback and its app address ("BRELVON_URL") failing as KIND says,
# then checks that no web-view child process of WEBVIEW_OWNER (the program, or
# the plug-in's library) outlived it.
#   first-open     no BRELVON_URL: the built-in address, which resolves nowhere
#   invalid-name   a name under .invalid
#   refused        a port nothing listens on
#   reset          a listener that resets each connection
#   bad-tls        an https listener with a certificate nobody trusts
#   never-answers  port N, where the program's own server accepts and stays silent
#   given-up-load  port N, where the program's own server has a page that gives
#                  up a load for another (no failure at all)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/webview-run.sh"
kind=$1 shots=$2 owner=$3; shift 3

if [ -z "${BRELVON_NO_NETWORK:-}" ]; then
  BRELVON_NO_NETWORK=1 exec "$here/../../support/no-network.sh" "$0" "$kind" "$shots" "$owner" "$@"
fi

listener=
trap '[ -z "$listener" ] || kill "$listener" 2>/dev/null || true' EXIT

# Starts a failing listener and waits until it accepts connections.
start_listener() {
  local out
  out=$(mktemp)
  python3 "$here/failing-listener.py" "$1" "$2" >"$out" &
  listener=$!
  for _ in $(seq 100); do
    grep -q '^listening' "$out" && break
    kill -0 "$listener" 2>/dev/null || { echo "FAIL the $1 listener did not start"; exit 1; }
    sleep 0.1
  done
  rm -f "$out"
}

port=$(free_port)
case $kind in
  first-open)    unset BRELVON_URL ;;
  invalid-name)  export BRELVON_URL=http://brelvon-test.invalid/app.html ;;
  refused|never-answers|given-up-load) export BRELVON_URL=http://127.0.0.1:$port/app.html ;;
  reset)         start_listener reset "$port"; export BRELVON_URL=http://127.0.0.1:$port/app.html ;;
  bad-tls)       start_listener bad-tls "$port"; export BRELVON_URL=https://127.0.0.1:$port/app.html ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac

mark_run
status=0
"$@" --kind "$kind" --shots "$shots" --port "$port" || status=$?
webview_children_left "$owner" program || status=1
exit $status
