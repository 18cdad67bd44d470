#!/usr/bin/env bash
# run-studio.sh BUILD_DIR [--latest VERSION] [--screenshot FILE]: starts the
# local studio service on a free port of 127.0.0.1 (announcing VERSION as the
# latest, when given), then the standalone program with BRELVON_URL at its app
# page and BRELVON_SERVICE at the service, so the offline cache and the update
# check use it too. With a display it runs until the Brelvon window is closed.
# Without one it runs inside Xvfb with a throw-away HOME, waits for the studio
# page to load (and, with --latest, for the update check), saves a screenshot
# to FILE (default BUILD_DIR/screenshots/run-studio.png) and stops.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Runs inside the private X server: the program in a process group of its own,
# so that stopping it also stops its web-view child processes.
headless() {
  local app=$1 work=$2 shot=$3 timeout=$4 latest=$5
  setsid "$app" >"$work/standalone.log" 2>&1 &
  local pid=$! loaded=0
  for _ in $(seq $((timeout * 5))); do
    if grep -q 'GET /studio/plugin/connect.js' "$work/service.log" 2>/dev/null &&
       { [ -z "$latest" ] || grep -q 'GET /plugin/version.json' "$work/service.log"; }; then
      loaded=1; break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  # Let the page lay itself out and finish its first calls.
  [ "$loaded" = 1 ] && sleep 3
  # The whole screen, cut to the program's window when it can be found.
  local crop=() window geometry=
  window=$(xdotool search --onlyvisible --name '^Brelvon$' 2>/dev/null | head -n 1 || true)
  [ -z "$window" ] || geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | tr '\n' ' ' || true)
  if [[ $geometry =~ X=([0-9]+)\ Y=([0-9]+)\ WIDTH=([0-9]+)\ HEIGHT=([0-9]+) ]]; then
    crop=(-crop "${BASH_REMATCH[3]}x${BASH_REMATCH[4]}+${BASH_REMATCH[1]}+${BASH_REMATCH[2]}" +repage)
  fi
  import -window root "${crop[@]}" "$shot" || true
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 25); do
    pgrep -g "$pid" >/dev/null || break
    sleep 0.2
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$loaded" != 1 ]; then
    echo "run-studio: the studio page did not load within ${timeout}s; program output:" >&2
    tail -n 20 "$work/standalone.log" >&2
    return 1
  fi
}

if [ "${1:-}" = --inside-xvfb ]; then
  shift
  headless "$@"
  exit
fi

usage="usage: $0 BUILD_DIR [--latest VERSION] [--screenshot FILE]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
latest= shot=$build/screenshots/run-studio.png
while [ $# -gt 0 ]; do
  case $1 in
    --latest) latest=${2:?$usage}; shift 2 ;;
    --screenshot) shot=${2:?$usage}; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
app=$build/Brelvon_artefacts/Release/Standalone/Brelvon
[ -x "$app" ] || { echo "run-studio: $app is missing (build first)" >&2; exit 1; }
version=$(head -n 1 "$here/VERSION")
load_timeout=${BRELVON_RUN_TIMEOUT:-90}

work=$(mktemp -d "${TMPDIR:-/tmp}/brelvon-run.XXXXXX")
service_pid=
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

python3 "$here/service/serve.py" --port 0 --root "$build/studio-root" --log "$work/service.log" ${latest:+--latest "$latest"} >"$work/service.out" &
service_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on ' "$work/service.out" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || { echo "run-studio: the studio service did not start" >&2; exit 1; }
  sleep 0.1
done
service=$(sed -n 's/^listening on //p' "$work/service.out")
[ -n "$service" ] || { echo "run-studio: the studio service did not start" >&2; exit 1; }
export BRELVON_URL="$service/studio/plugin/app/?host=plugin&v=$version"
export BRELVON_SERVICE=$service
echo "studio service: $service${latest:+ (announcing $latest)}"
echo "BRELVON_URL=$BRELVON_URL"
echo "BRELVON_SERVICE=$BRELVON_SERVICE"

if [ -n "${DISPLAY:-}" ]; then
  echo "starting Brelvon; close its window to stop"
  status=0
  "$app" || status=$?
  exit "$status"
fi

# Headless: everything the program keeps (settings, data folder, offline cache)
# goes to a temporary HOME, never to the user's own.
mkdir -p "$(dirname "$shot")" "$work/home/.config"
rm -f "$shot"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config

echo "no display: running Brelvon inside Xvfb"
status=0
xvfb-run -a -s "-screen 0 1280x1080x24 -nolisten tcp" \
  "$here/setup/run-studio.sh" --inside-xvfb "$app" "$work" "$shot" "$load_timeout" "$latest" || status=$?
if [ -s "$shot" ]; then
  echo "screenshot of the running studio: $shot"
fi
exit "$status"
