#!/usr/bin/env bash
# run-editor-e2e.sh PROGRAM [--hide-unversioned-libraries] [ARGS...]
# Runs the end-to-end program with "BRELVON_URL" at its own server on a free
# port (the address is read when the program loads, so it is set here), then
# checks that no web-view child process outlived it.
# --hide-unversioned-libraries: runs it in a private mount namespace where the
# unversioned library names that only the -dev packages install are gone, as on
# a user's machine with just the runtime packages.
set -euo pipefail
. "$(dirname "$0")/../../support/webview-run.sh"
program=$1; shift
hide=no
args=()
for arg in "$@"; do
  case $arg in
    --hide-unversioned-libraries) hide=yes ;;
    *) args+=("$arg") ;;
  esac
done

port=$(free_port)
export BRELVON_URL=http://127.0.0.1:$port/app.html
mark_run

status=0
if [ $hide = yes ]; then
  # Their versioned siblings stay.
  run_hiding_libraries "libwebkit2gtk-4.1.so libjavascriptcoregtk-4.1.so libsoup-3.0.so libgtk-3.so libglib-2.0.so" yes \
    "$program" --port "$port" ${args[@]+"${args[@]}"} || status=$?
else
  "$program" --port "$port" ${args[@]+"${args[@]}"} || status=$?
fi

webview_children_left "$program" program || status=1
exit $status
