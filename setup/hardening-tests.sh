#!/usr/bin/env bash
# hardening-tests.sh BUILD_ROOT: the clang build in BUILD_ROOT/asan with
# AddressSanitizer and UndefinedBehaviorSanitizer (setup/asan-build.sh); runs
# the unit tests there with no sanitizer report allowed, then a short run of
# every fuzz target. Settings: BRELVON_JOBS, BRELVON_CACHE, BRELVON_JUCE_DIR,
# BRELVON_FUZZ_SMOKE_SECONDS (default 10).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${1:?usage: hardening-tests.sh BUILD_ROOT}
build=$root/asan
jobs=${BRELVON_JOBS:-$(nproc)}
smoke_seconds=${BRELVON_FUZZ_SMOKE_SECONDS:-10}

start=$(date +%s)
"$here/setup/asan-build.sh" "$root" tests-asan tests-fuzz
echo "-- built in $(( $(date +%s) - start )) s"

. "$here/setup/sanitizer-options.sh"
# The tests labelled asan (cmake/Tests.cmake): every unit test that runs
# without a display, but for those with the realtime tripwires, which replace
# the allocator as AddressSanitizer does.
echo "-- unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$build" --output-on-failure -j "$(( jobs > 4 ? 4 : jobs ))" --timeout 900 -L '^asan$' \
  || { echo "hardening-tests: unit tests failed under the sanitizers" >&2; exit 1; }

echo "-- fuzz smoke runs, $smoke_seconds s each"
BRELVON_FUZZ_JOBS=${BRELVON_FUZZ_JOBS:-$jobs} "$here/setup/fuzz.sh" --no-build "$root" "$smoke_seconds"
echo "-- hardening tests passed in $(( $(date +%s) - start )) s"
