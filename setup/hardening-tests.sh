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

# The realtime tripwires replace the allocator, as AddressSanitizer does, so
# they stay out; everything else that runs without a display is here.
unit_tests=(brelvon_processor_tests brelvon_queue_tests brelvon_groove_tests brelvon_port_tests
            brelvon_port_switching_tests brelvon_port_return_tests brelvon_editor_tests brelvon_navigation_tests
            brelvon_stress_tests brelvon_deep_json_tests)
. "$here/setup/fuzz-targets.sh"

start=$(date +%s)
"$here/setup/asan-build.sh" "$root" "${unit_tests[@]}" "${fuzz_targets[@]}"
echo "-- built in $(( $(date +%s) - start )) s"

. "$here/setup/sanitizer-options.sh"
echo "-- unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
regex="^($(IFS='|'; echo "${unit_tests[*]}"))$"
ctest --test-dir "$build" --output-on-failure -j "$(( jobs > 4 ? 4 : jobs ))" --timeout 900 -R "$regex" \
  || { echo "hardening-tests: unit tests failed under the sanitizers" >&2; exit 1; }

echo "-- fuzz smoke runs, $smoke_seconds s each"
BRELVON_FUZZ_JOBS=${BRELVON_FUZZ_JOBS:-$jobs} "$here/setup/fuzz.sh" --no-build "$root" "$smoke_seconds"
echo "-- hardening tests passed in $(( $(date +%s) - start )) s"
