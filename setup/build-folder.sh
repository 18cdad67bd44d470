# build-folder.sh: sourced by the scripts that configure and build a CMake
# folder (brelvon, asan-build.sh, sanitizer-tests.sh, tools/vst3-validator.sh).
# Each function returns non-zero on failure and prints what the caller needs to
# see first; the caller decides how to fail. They do not rely on `set -e`,
# which is off inside a function called from `cmd || handler`.

# use_ccache CACHE: compiles go through ccache, with its files in CACHE/ccache
# (the compiler cache is shared by every build folder of the machine).
use_ccache() {
  export CCACHE_DIR=$1/ccache CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  # Paths inside the clone count as relative, so a new clone (as CI makes)
  # still finds what an earlier one compiled.
  export CCACHE_BASEDIR=$brelvon_source CCACHE_NOHASHDIR=true
  mkdir -p "$CCACHE_DIR"
}

# is_own_folder DIR: DIR is this user's and nobody else may write to it (its
# group only when that is the user's own private group). Whatever a cache
# folder holds goes into builds: JUCE's tree, the compiler cache, the tools.
is_own_folder() {
  local owner group mode
  read -r owner group mode < <(stat -L -c '%u %g %a' "$1") || return 1
  [ "$owner" = "$(id -u)" ] && (( (8#$mode & 8#002) == 0 )) || return 1
  (( (8#$mode & 8#020) == 0 )) || { [ "$group" = "$(id -g)" ] && [ "$(id -gn)" = "$(id -un)" ]; }
}

# is_own_file_or_missing FILE: FILE is no link, and is missing or a regular
# file of this user's.
is_own_file_or_missing() {
  [ ! -L "$1" ] && { [ ! -e "$1" ] || { [ -f "$1" ] && [ -O "$1" ]; }; }
}

# cached_juce_dir BUILD: the JUCE tree BUILD was configured with (empty if none).
cached_juce_dir() {
  [ -f "$1/CMakeCache.txt" ] || return 0
  sed -n 's/^BRELVON_JUCE_DIR:PATH=//p' "$1/CMakeCache.txt"
}

# start_afresh_for_juce BUILD JUCE_DIR: a build folder made with another JUCE
# tree (other patches) cannot be reconfigured, as JUCE's own tool build
# remembers its source folder: such a folder is removed.
start_afresh_for_juce() {
  if [ -f "$1/CMakeCache.txt" ] && [ "$(cached_juce_dir "$1")" != "$2" ]; then
    echo "JUCE tree changed: starting $1 afresh"
    rm -rf "$1"
  fi
}

# logged LOG LINES COMMAND...: runs COMMAND with its output in LOG; on failure
# prints the log's last LINES lines and returns COMMAND's status.
logged() {
  local log=$1 lines=$2 status=0
  shift 2
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -n "$lines" "$log" >&2
    echo "(the whole output: $log)" >&2
  fi
  return "$status"
}

# configure_folder SOURCE BUILD CMAKE_ARGS...: configures BUILD from SOURCE with
# Ninja (chosen on the first configure only, as CMake requires) and ccache
# when there is one; the output goes to BUILD.configure.log.
configure_folder() {
  local source=$1 build=$2
  shift 2
  local args=()
  [ -f "$build/CMakeCache.txt" ] || args+=(-G Ninja)
  command -v ccache >/dev/null && args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  mkdir -p "$build" || return
  logged "$build.configure.log" 40 cmake -S "$source" -B "$build" "${args[@]}" "$@"
}

# configure_brelvon BUILD JUCE_DIR CMAKE_ARGS...: configures this project in
# BUILD against JUCE_DIR, starting afresh when BUILD was made with another
# JUCE tree. juceaide, built while configuring, uses BRELVON_JOBS jobs.
configure_brelvon() {
  local build=$1 juce_dir=$2
  shift 2
  [ -f "$juce_dir/CMakeLists.txt" ] || { echo "no JUCE tree in '$juce_dir'" >&2; return 1; }
  start_afresh_for_juce "$build" "$juce_dir" || return
  CMAKE_BUILD_PARALLEL_LEVEL=${BRELVON_JOBS:-$(nproc)} \
    configure_folder "$brelvon_source" "$build" -DBRELVON_JUCE_DIR="$juce_dir" "$@"
}

brelvon_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
