#!/usr/bin/env bash
# run-fallback-test.sh PROGRAM --mode MODE [ARGS...]
# Runs the fallback test program with "BRELVON_URL" at its own server on a free
# port, then checks that no web-view child process outlived it.
# --mode libraries-missing runs it in a private mount namespace where the
# WebKitGTK libraries are gone under every name the web view tries, versioned
# or not, as on a machine without the runtime package.
set -euo pipefail
. "$(dirname "$0")/../../support/webview-run.sh"
program=$1; shift
args=("$@")
mode=
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[i]}" = --mode ] && mode=${args[i+1]}
done

port=$(free_port)
export BRELVON_URL=http://127.0.0.1:$port/loaded.html
mark_run

status=0
if [ "$mode" = libraries-missing ]; then
  run_hiding_libraries "libwebkit2gtk-4.1.so libwebkit2gtk-4.1.so.0 libjavascriptcoregtk-4.1.so libjavascriptcoregtk-4.1.so.0
         libsoup-3.0.so libsoup-3.0.so.0 libwebkit2gtk-4.0.so libwebkit2gtk-4.0.so.37
         libjavascriptcoregtk-4.0.so libjavascriptcoregtk-4.0.so.18 libsoup-2.4.so libsoup-2.4.so.1" no \
    "$program" --port "$port" "${args[@]}" || status=$?
else
  "$program" --port "$port" "${args[@]}" || status=$?
fi
echo "exit status $status"

webview_children_left "$program" program || status=1
exit $status
