#!/usr/bin/env bash
# sanitizer-tests.sh BUILD_ROOT [CMAKE_ARGS...]: builds the shared code and the
# concurrency tests with ThreadSanitizer in BUILD_ROOT/tsan (Ninja, ccache) and
# runs them through ctest; any report fails the run. CMAKE_ARGS go to cmake
# unchanged (-DBRELVON_JUCE_DIR=..., -DBRELVON_TOOLS_DIR=...); without
# BRELVON_JUCE_DIR the JUCE tree of BUILD_ROOT's own cache is used.
# Settings: BRELVON_JOBS, CCACHE_DIR (ccache's own variable).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${1:?usage: sanitizer-tests.sh BUILD_ROOT [CMAKE_ARGS...]}
shift
build=$root/tsan
jobs=${BRELVON_JOBS:-$(nproc)}

# Test programs whose threads share the processor's state.
targets=(brelvon_port_switching_tests brelvon_port_return_tests brelvon_queue_tests)

args=("$@")
if ! printf '%s\n' "${args[@]+"${args[@]}"}" | grep -q '^-DBRELVON_JUCE_DIR='; then
  juce_dir=
  [ -f "$root/CMakeCache.txt" ] && juce_dir=$(sed -n 's/^BRELVON_JUCE_DIR:PATH=//p' "$root/CMakeCache.txt")
  [ -f "$juce_dir/CMakeLists.txt" ] || { echo "sanitizer-tests: no JUCE tree (pass -DBRELVON_JUCE_DIR=...)" >&2; exit 1; }
  args+=("-DBRELVON_JUCE_DIR=$juce_dir")
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
gen=()
[ -f "$build/CMakeCache.txt" ] || gen=(-G Ninja)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs   # juceaide is built while configuring
mkdir -p "$build"
start=$(date +%s)

cmake -S "$here" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELVON_SANITIZER=thread \
  "${launcher[@]}" "${args[@]}" >"$build.configure.log" 2>&1 \
  || { tail -n 40 "$build.configure.log"; echo "sanitizer-tests: configure failed (log: $build.configure.log)" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# halt_on_error turns the first report into a failed test. Address space
# randomisation is switched off for the run because ThreadSanitizer's fixed
# memory layout clashes with the high randomisation of newer kernels.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
pattern="^($(IFS='|'; echo "${targets[*]}"))\$"
"${norandom[@]}" ctest --test-dir "$build" -R "$pattern" --output-on-failure --timeout 600
echo "sanitizer-tests: passed in $(( $(date +%s) - start )) s"
