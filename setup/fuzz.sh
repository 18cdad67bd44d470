#!/usr/bin/env bash
# fuzz.sh [--no-build] BUILD_ROOT [SECONDS]: builds the fuzz targets in the
# sanitizer build (BUILD_ROOT/asan, setup/asan-build.sh) and runs each for
# SECONDS (default 600), as many at once as there are cores (BRELVON_FUZZ_JOBS).
# Each target starts from its committed corpus (tests/fuzz/corpus/NAME) and
# keeps what it finds in BUILD_ROOT/asan/fuzz/NAME; a failing input is saved
# there as crash-*, leak-* or timeout-*. Prints each target's executions.
#
# BRELVON_FUZZ_BYTES=ascii (the default) has libFuzzer make printable ASCII
# inputs only; any: every byte, as files, hosts and downloads may hand over
# (the product takes text from them only when it is strict UTF-8).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_first=1
if [ "${1:-}" = --no-build ]; then build_first=0; shift; fi
root=${1:?usage: fuzz.sh [--no-build] BUILD_ROOT [SECONDS]}
seconds=${2:-600}
parallel=${BRELVON_FUZZ_JOBS:-$(nproc)}
build=$root/asan
case ${BRELVON_FUZZ_BYTES:-ascii} in
  ascii) bytes_flag=(-only_ascii=1) ;;
  any)   bytes_flag=() ;;
  *)     echo "fuzz.sh: BRELVON_FUZZ_BYTES is ascii or any" >&2; exit 2 ;;
esac

if [ "$build_first" = 1 ]; then
  # BRELVON_FUZZ_TARGETS: a blank-separated subset of the targets to build and run.
  read -r -a wanted <<<"${BRELVON_FUZZ_TARGETS:-tests-fuzz}"
  "$here/setup/asan-build.sh" "$root" "${wanted[@]}"
fi
# Each line of the build's list: target, program, corpus folder.
declare -A program corpus
fuzz_targets=()
while IFS=$'\t' read -r target path folder; do
  [ -n "$target" ] || continue
  program[$target]=$path corpus[$target]=$folder
  fuzz_targets+=("$target")
done <"$build/fuzz-targets.txt"
if [ -n "${BRELVON_FUZZ_TARGETS:-}" ]; then read -r -a fuzz_targets <<<"$BRELVON_FUZZ_TARGETS"; fi
for target in "${fuzz_targets[@]}"; do
  [ -n "${program[$target]:-}" ] || { echo "fuzz.sh: no fuzz target $target in $build/fuzz-targets.txt" >&2; exit 2; }
done
. "$here/setup/sanitizer-options.sh"

run_target() {
  local target=$1 name=${1#brelvon_fuzz_}
  local work=$build/fuzz/$name
  mkdir -p "$work/corpus" "$work/tmp"
  rm -rf "$work/tmp"/*
  # One input may take a few seconds at most; more is a hang.
  local rc=0
  TMPDIR=$work/tmp "${program[$target]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 "${bytes_flag[@]}" \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "${corpus[$target]}" \
    >"$work.log" 2>&1 || rc=$?
  echo "$rc" >"$work.rc"
}

mkdir -p "$build/fuzz"
for target in "${fuzz_targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  rm -f "$build/fuzz/${target#brelvon_fuzz_}.rc"
  run_target "$target" &
done
wait

failed=0
printf '%-32s %14s  %s\n' target executions result
for target in "${fuzz_targets[@]}"; do
  name=${target#brelvon_fuzz_}
  log=$build/fuzz/$name.log
  if [ "$(cat "$build/fuzz/$name.rc" 2>/dev/null)" = 0 ]; then result=ok; else result="FAILED (log: $log)"; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '%-32s %14s  %s\n' "$target" "${runs:-?}" "$result"
done

if [ "$failed" = 1 ]; then
  for log in "$build"/fuzz/*.log; do
    grep -q -e 'ERROR: ' -e 'fuzz property violated' -e '==ERROR' "$log" || continue
    echo "== $log"; grep -m 1 -A 30 -e 'fuzz property violated' -e '==ERROR' -e 'runtime error' "$log" || true
  done
  exit 1
fi
