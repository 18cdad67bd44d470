#!/usr/bin/env bash
# asan-build.sh BUILD_ROOT TARGET...: configures the clang build in
# BUILD_ROOT/asan (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage hooks on every object; only the fuzz targets link libFuzzer's main)
# and builds just the given targets. JUCE's tree comes from BRELVON_JUCE_DIR,
# or from BUILD_ROOT's own cache. Settings: BRELVON_JOBS, BRELVON_CACHE.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${1:?usage: asan-build.sh BUILD_ROOT TARGET...}
shift
build=$root/asan
cache=${BRELVON_CACHE:-/var/cache/brelvon}
jobs=${BRELVON_JOBS:-$(nproc)}

juce_dir=${BRELVON_JUCE_DIR:-}
if [ -z "$juce_dir" ] && [ -f "$root/CMakeCache.txt" ]; then
  juce_dir=$(sed -n 's/^BRELVON_JUCE_DIR:PATH=//p' "$root/CMakeCache.txt")
fi
[ -f "$juce_dir/CMakeLists.txt" ] || { echo "asan-build: no JUCE tree (set BRELVON_JUCE_DIR)" >&2; exit 1; }

# JUCE's own tool build remembers its source folder, so a build folder made
# with another JUCE tree (other patches) starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "BRELVON_JUCE_DIR:PATH=$juce_dir" "$build/CMakeCache.txt"; then
  echo "-- JUCE tree changed: starting $build afresh"
  rm -rf "$build"
fi

export CCACHE_DIR=$cache/ccache CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
mkdir -p "$build" "$CCACHE_DIR"

# Every report stops the program: no check is built recoverable.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g"
gen=()
[ -f "$build/CMakeCache.txt" ] || gen=(-G Ninja)
echo "-- configure $build"
cmake -S "$here" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBRELVON_FUZZ_ENGINE=libfuzzer \
  -DBRELVON_JUCE_DIR="$juce_dir" -DBRELVON_TOOLS_DIR="$cache/tools" \
  >"$build.configure.log" 2>&1 \
  || { tail -n 40 "$build.configure.log"; echo "asan-build: configure failed (log: $build.configure.log)" >&2; exit 1; }

echo "-- build $*"
cmake --build "$build" -j "$jobs" --target "$@" >"$build.build.log" 2>&1 \
  || { grep -E -A3 'error:|Error ' "$build.build.log" | head -n 60; echo "asan-build: build failed (log: $build.build.log)" >&2; exit 1; }
