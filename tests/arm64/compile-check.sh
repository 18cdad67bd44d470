#!/usr/bin/env bash
# compile-check.sh COMPILER SETTINGS...: compiles, without linking, the sources
# each SETTINGS file names, with that file's arguments. A SETTINGS file holds
# one compiler argument a line, then a line "--", then one source a line.
# Every failing source is reported with its compiler output. Uses ccache when
# there is one; BRELVON_JOBS compilations at once (at most 4).
set -uo pipefail
cxx=${1:?usage: compile-check.sh COMPILER SETTINGS...}
shift
parallel=${BRELVON_JOBS:-$(nproc)}
(( parallel > 4 )) && parallel=4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
launcher=()
command -v ccache >/dev/null && launcher=(ccache)

# compile N SETTINGS SOURCE
compile() {
  local args=() line
  while IFS= read -r line && [ "$line" != "--" ]; do args+=("$line"); done < "$2"
  "${launcher[@]}" "$cxx" -std=c++17 -O0 "${args[@]}" -c "$3" -o "$out/$1.o" >"$out/$1.log" 2>&1 \
    || { echo "$3" > "$out/$1.failed"; }
}

n=0
for settings in "$@"; do
  [ -f "$settings" ] || { echo "compile-check: no settings file $settings" >&2; exit 1; }
  while IFS= read -r source; do
    [ -n "$source" ] || continue
    while (( $(jobs -rp | wc -l) >= parallel )); do wait -n; done
    compile "$n" "$settings" "$source" &
    n=$((n + 1))
  done < <(sed '1,/^--$/d' "$settings")
done
wait

failed=0
for (( i = 0; i < n; i++ )); do
  if [ -f "$out/$i.failed" ]; then
    failed=$((failed + 1))
    echo "== does not compile for $("$cxx" -dumpmachine): $(cat "$out/$i.failed")"
    cat "$out/$i.log"
  fi
done
echo "compile-check: $n sources, $failed failed ($("$cxx" -dumpmachine))"
[ "$failed" -eq 0 ] && [ "$n" -gt 0 ]
