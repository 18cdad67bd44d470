#!/usr/bin/env bash
# asan-build.sh BUILD_ROOT TARGET...: configures the clang build in
# BUILD_ROOT/asan (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage hooks on every object; only the fuzz targets link libFuzzer's main)
# and builds just the given targets (tests-asan: the unit tests run there;
# tests-fuzz: every fuzz target). JUCE's tree comes from BRELVON_JUCE_DIR, or
# from BUILD_ROOT's own cache. Settings: BRELVON_JOBS, BRELVON_CACHE.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$here/setup/build-folder.sh"
root=${1:?usage: asan-build.sh BUILD_ROOT TARGET...}
shift
build=$root/asan
cache=${BRELVON_CACHE:-/var/cache/brelvon}
jobs=${BRELVON_JOBS:-$(nproc)}
juce_dir=${BRELVON_JUCE_DIR:-$(cached_juce_dir "$root")}

use_ccache "$cache"
# Every report stops the program: no check is built recoverable.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g"
echo "-- configure $build"
configure_brelvon "$build" "$juce_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBRELVON_FUZZ_ENGINE=libfuzzer -DBRELVON_TOOLS_DIR="$cache/tools" \
  || { echo "asan-build: configure failed" >&2; exit 1; }

echo "-- build $*"
# Only the compiler's errors are shown: the whole log is long.
cmake --build "$build" -j "$jobs" --target "$@" >"$build.build.log" 2>&1 \
  || { grep -E -A3 'error:|Error ' "$build.build.log" | head -n 60; echo "asan-build: build failed (log: $build.build.log)" >&2; exit 1; }
