#!/usr/bin/env bash
# sanitizer-tests.sh BUILD_ROOT [CMAKE_ARGS...]: builds the tests labelled
# tsan (cmake/Tests.cmake: the programs whose threads share the processor's
# state) with ThreadSanitizer in BUILD_ROOT/tsan and runs them through ctest;
# any report fails the run. CMAKE_ARGS go to cmake unchanged
# (-DBRELVON_TOOLS_DIR=...); the JUCE tree is BRELVON_JUCE_DIR's, or else
# BUILD_ROOT's own. Settings: BRELVON_JOBS, BRELVON_CACHE.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$here/setup/build-folder.sh"
root=${1:?usage: sanitizer-tests.sh BUILD_ROOT [CMAKE_ARGS...]}
shift
build=$root/tsan
jobs=${BRELVON_JOBS:-$(nproc)}
juce_dir=${BRELVON_JUCE_DIR:-$(cached_juce_dir "$root")}
start=$(date +%s)

if [ -n "${BRELVON_CACHE:-}" ]; then use_ccache "$BRELVON_CACHE"; fi
configure_brelvon "$build" "$juce_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELVON_SANITIZER=thread "$@" \
  || { echo "sanitizer-tests: configure failed" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target tests-tsan

# halt_on_error turns the first report into a failed test. Address space
# randomisation is switched off for the run because ThreadSanitizer's fixed
# memory layout clashes with the high randomisation of newer kernels.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
"${norandom[@]}" ctest --test-dir "$build" -L '^tsan$' --output-on-failure --timeout 600
echo "sanitizer-tests: passed in $(( $(date +%s) - start )) s"
