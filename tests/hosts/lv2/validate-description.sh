#!/usr/bin/env bash
# validate-description.sh BUNDLE: the bundle's Turtle files checked with
# sord_validate against the LV2 schemas Debian's lv2-dev installs; any error
# or warning fails.
set -euo pipefail
bundle=$1
schemas=/usr/lib/lv2
mapfile -t specs < <(find "$schemas" -name '*.ttl' | sort)
mapfile -t ours < <(find "$bundle" -maxdepth 1 -name '*.ttl' | sort)
[ ${#specs[@]} -gt 0 ] || { echo "FAIL no LV2 schemas in $schemas (package lv2-dev)"; exit 1; }
[ "$(printf '%s\n' "${ours[@]##*/}" | tr '\n' ' ')" = "dsp.ttl manifest.ttl ui.ttl " ] \
  || { echo "FAIL expected dsp.ttl, manifest.ttl and ui.ttl in $bundle, found: ${ours[*]##*/}"; exit 1; }

status=0
report=$(sord_validate "${specs[@]}" "${ours[@]}" 2>&1) || status=$?
echo "$report" | tail -n 40
if [ $status -ne 0 ] || ! grep -q '^Found 0 errors among' <<<"$report" || grep -qi '^warning' <<<"$report"; then
  echo "FAIL sord_validate reports problems (exit status $status)"
  exit 1
fi
echo "ok   ${ours[*]##*/} validate against ${#specs[@]} schema files"
