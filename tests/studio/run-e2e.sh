#!/usr/bin/env bash
# run-e2e.sh PROGRAM VERSION STUDIO_ROOT SHOTS_DIR: starts the local studio
# service on the built studio root and runs the studio's end-to-end program
# in the real editor against it (inside the X server the caller provides).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/webview-run.sh"
program=$1 version=$2 studio_root=$3 shots=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/brelvon-studio-e2e.XXXXXX")
python3 "$here/../../service/serve.py" --port 0 --root "$studio_root" --log "$work/requests.log" >"$work/service.out" &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

for _ in $(seq 100); do
  grep -q '^listening on ' "$work/service.out" && break
  sleep 0.1
done
service=$(sed -n 's/^listening on //p' "$work/service.out")
[ -n "$service" ] || { echo "the studio service did not start" >&2; exit 1; }

# The program and its web-view child processes in a process group of their
# own: whatever of it is left when the program ends is stopped with it.
export BRELVON_URL="$service/studio/plugin/app/?host=plugin&v=$version"
status=0
setsid timeout 300 "$program" --service-pid "$service_pid" --shots "$shots" &
group=$!
wait "$group" || status=$?
stop_group "$group" KILL
# What the page asked the service for tells a page that never came from one
# that came and did not connect.
[ "$status" = 0 ] || { echo "-- the studio service's requests:" >&2; tail -n 40 "$work/requests.log" >&2 || true; }
exit "$status"
