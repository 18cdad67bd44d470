#!/usr/bin/env bash
# build.sh BUILD_ROOT [--test]: the Windows x64 deliverables (Brelvon.vst3,
# Brelvon.clap, Brelvon.exe), cross-built with Debian's MinGW-w64 into
# BUILD_ROOT/windows from the same sources and shared-code library as on
# Linux. JUCE's tree comes from BRELVON_WINDOWS_JUCE_DIR: Debian's source with
# setup/juce-patches/*.patch and then setup/juce-patches/mingw/*.patch applied
# (./brelvon makes it). With --test, also builds the Windows VST3 validator
# and our CLAP host and runs the Windows tests there under Wine (ctest), with
# screenshots into BUILD_ROOT/screenshots. Settings: BRELVON_JOBS,
# BRELVON_CACHE, BRELVON_WEBVIEW2_SDK (see the README's "Windows").
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$here/build-folder.sh"
root=${1:?usage: build.sh BUILD_ROOT [--test]}
testing=${2:-}
build=$root/windows
cache=${BRELVON_CACHE:-/var/cache/brelvon}
jobs=${BRELVON_JOBS:-$(nproc)}
juce_dir=${BRELVON_WINDOWS_JUCE_DIR:?BRELVON_WINDOWS_JUCE_DIR names no JUCE tree}
start=$(date +%s)

fail() { echo "windows: $*" >&2; exit 1; }

"$here/windows/toolchain.sh" "$cache" || fail "the MinGW-w64 headers and libraries"
"$here/tools/clap-headers.sh" "$cache" || fail "the CLAP headers"
if [ "$testing" = --test ]; then
  "$here/tools/vst3-validator.sh" "$cache" windows || fail "the Windows VST3 validator"
fi

use_ccache "$cache"
configure_brelvon "$build" "$juce_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/MinGW-w64-x86_64.cmake" \
  -DBRELVON_MINGW_HEADERS="$cache/tools/mingw-w64/headers" -DBRELVON_MINGW_LIBS="$cache/tools/mingw-w64/libs" \
  -DBRELVON_TOOLS_DIR="$cache/tools" -DBRELVON_WEBVIEW2_SDK="${BRELVON_WEBVIEW2_SDK:-}" \
  -DBRELVON_SCREENSHOT_DIR="$root/screenshots" \
  || fail "configure failed"

# Only the compiler's errors are shown: the whole log is long (JUCE's
# warnings under g++).
targets=(deliverables)
[ "$testing" = --test ] && targets+=(brelvon_clap_host)
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$build.build.log" 2>&1 \
  || { grep -E -A3 'error:|Error ' "$build.build.log" | head -n 60; fail "build failed (log: $build.build.log)"; }
echo "windows: deliverables built in $build/Brelvon_artefacts/Release in $(( $(date +%s) - start )) s"

if [ "$testing" = --test ]; then
  ctest --test-dir "$build" --output-on-failure -j "$(( jobs > 4 ? 4 : jobs ))" --timeout 600 \
    || fail "some Windows tests failed"
  echo "windows: built and tested in $(( $(date +%s) - start )) s"
fi
