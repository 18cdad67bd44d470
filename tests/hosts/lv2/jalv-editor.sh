#!/usr/bin/env bash
# jalv-editor.sh BUNDLE STUDIO_ROOT SCREENSHOT.png
# Debian's jalv (its GTK front end, on a JACK server of its own with the dummy
# driver) hosts Brelvon.lv2 with the editor as its UI, showing the studio that
# the local studio service serves from the build's studio root. Waits until the
# studio page has loaded in the editor's web view, keeps a screenshot of
# jalv's window, closes jalv as a user would (Ctrl+C) and checks that it exits
# cleanly and leaves no web-view process behind. Runs inside Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/webview-run.sh"
bundle=$(cd "$1" && pwd) studio_root=$2 screenshot=$3
root=$(cd "$here/../../.." && pwd)
version=$(head -n 1 "$root/VERSION")
work=$(mktemp -d)

service= jack= jalv=
cleanup() {
  [ -z "$jalv" ] || stop_group "$jalv" KILL
  [ -z "$jack" ] || kill "$jack" 2>/dev/null || true
  [ -z "$service" ] || kill "$service" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL $*"
  for log in service jack jalv; do
    [ -s "$work/$log.log" ] && { echo "--- $log"; tail -n 20 "$work/$log.log"; }
  done
  exit 1
}

python3 "$root/service/serve.py" --port 0 --root "$studio_root" --log "$work/requests.log" >"$work/service.log" 2>&1 &
service=$!
for _ in $(seq 100); do
  grep -q '^listening on ' "$work/service.log" && break
  sleep 0.1
done
address=$(sed -n 's/^listening on //p' "$work/service.log")
[ -n "$address" ] || fail "the studio service did not start"

# A JACK server of this run's own: others may run at the same time.
export JACK_DEFAULT_SERVER=brelvon-jalv-$$
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jack.log" 2>&1 &
jack=$!
for _ in $(seq 100); do
  jack_lsp >/dev/null 2>&1 && break
  kill -0 "$jack" 2>/dev/null || fail "jackd did not start"
  sleep 0.1
done

# Only this bundle is on jalv's plug-in path.
mkdir "$work/lv2"
ln -s "$bundle" "$work/lv2/Brelvon.lv2"
export LV2_PATH=$work/lv2
export BRELVON_URL="$address/studio/plugin/app/?host=plugin&v=$version"
mark_run
setsid jalv.gtk3 https://brelvon.studio/plugins/brelvon >"$work/jalv.log" 2>&1 &
jalv=$!

loaded=0
for _ in $(seq 300); do
  if grep -q 'GET /studio/plugin/connect.js' "$work/requests.log" 2>/dev/null; then loaded=1; break; fi
  kill -0 "$jalv" 2>/dev/null || fail "jalv stopped before the studio loaded"
  sleep 0.1
done
[ $loaded = 1 ] || fail "the studio did not load in the editor within 30 s"
echo "ok   jalv shows the editor with the studio (requests from its web view reached the service)"
grep -q '^UI: *https://brelvon.studio/plugins/brelvon:UI' "$work/jalv.log" || fail "jalv did not use the plug-in's own UI"
echo "ok   jalv uses the plug-in's X11 UI"
jack_lsp | grep -qx 'Brelvon:in' && jack_lsp | grep -qx 'Brelvon:out' || fail "jalv's JACK ports for MIDI in and out are missing"
echo "ok   jalv's JACK client has the MIDI ports in and out"

# Let the page lay itself out, then keep jalv's window.
sleep 3
crop=() geometry=
window=$(xdotool search --onlyvisible --name '^Brelvon$' 2>/dev/null | head -n 1 || true)
[ -z "$window" ] || geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | tr '\n' ' ' || true)
if [[ $geometry =~ X=([0-9]+)\ Y=([0-9]+)\ WIDTH=([0-9]+)\ HEIGHT=([0-9]+) ]]; then
  crop=(-crop "${BASH_REMATCH[3]}x${BASH_REMATCH[4]}+${BASH_REMATCH[1]}+${BASH_REMATCH[2]}" +repage)
fi
mkdir -p "$(dirname "$screenshot")"
import -window root ${crop[@]+"${crop[@]}"} "$screenshot"
echo "ok   screenshot kept in $screenshot"

kill -INT "$jalv"
status=0
for _ in $(seq 100); do
  kill -0 "$jalv" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$jalv" 2>/dev/null && fail "jalv did not exit within 10 s of Ctrl+C"
wait "$jalv" || status=$?
jalv=
[ $status = 0 ] || fail "jalv exited with status $status"
echo "ok   jalv exits cleanly"
webview_children_left libBrelvon.so jalv || exit 1
echo "ok   no web-view process outlived jalv"
