#!/usr/bin/env bash
# without-webkit.sh COMMAND...: runs COMMAND where the WebKitGTK libraries are
# gone under every name the web view tries, versioned or not, as on a machine
# without the runtime package.
set -euo pipefail
. "$(dirname "$0")/../../support/webview-run.sh"
run_hiding_libraries "libwebkit2gtk-4.1.so libwebkit2gtk-4.1.so.0 libjavascriptcoregtk-4.1.so libjavascriptcoregtk-4.1.so.0
       libsoup-3.0.so libsoup-3.0.so.0 libwebkit2gtk-4.0.so libwebkit2gtk-4.0.so.37
       libjavascriptcoregtk-4.0.so libjavascriptcoregtk-4.0.so.18 libsoup-2.4.so libsoup-2.4.so.1" no "$@"
