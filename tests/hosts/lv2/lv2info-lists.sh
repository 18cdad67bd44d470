#!/usr/bin/env bash
# lv2info-lists.sh BUNDLE: what Debian's lilv-utils show of the bundle, as a
# user listing plug-ins sees it: lv2ls finds the plug-in once, and lv2info
# gives its identity, its UI, the features it needs, its ports, and no
# presets (a menu of 128 numbered programs would be all they could offer).
set -euo pipefail
bundle=$(cd "$1" && pwd)
uri=https://brelvon.studio/plugins/brelvon
# Only this bundle and the LV2 core schema (for the classes' names), whatever
# else the machine has installed.
path=$(mktemp -d)
trap 'rm -rf "$path"' EXIT
ln -s "$bundle" "$path/Brelvon.lv2"
ln -s /usr/lib/lv2/core.lv2 "$path/core.lv2"
export LV2_PATH=$path

failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"; echo "     expected: $2"; echo "     actual:   $3"
    failures=$((failures + 1))
  fi
}

check "lv2ls lists the plug-in alone" "$uri" "$(lv2ls)"

info=$(lv2info "$uri")
field() { sed -n "s/^\t$1: *//p" <<<"$info" | head -n 1; }
check "name" "Brelvon" "$(field 'Name')"
check "class" "Instrument Plugin" "$(field 'Class')"
check "author" "Brelvon Studio" "$(field 'Author')"
check "author homepage" "https://brelvon.studio" "$(field 'Author Homepage')"
check "no author e-mail (the manufacturer's is empty)" "" "$(field 'Author Email')"
check "the UI is an X11 UI" "http://lv2plug.in/ns/extensions/ui#X11UI" \
  "$(sed -n 's/^\t\t\tClass: *//p' <<<"$info")"

# Multi-line fields: the first value on the field's line, the rest indented below it.
values() {
  awk -v name="$1" '
    $0 ~ "^\t" name ":" { sub("^\t" name ": *", ""); print; more = 1; next }
    more && /^\t  +[^ ]/ { sub(/^[ \t]+/, ""); print; next }
    { more = 0 }' <<<"$info" | sort | tr '\n' ' '
}
check "required features" \
  "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength http://lv2plug.in/ns/ext/options#options http://lv2plug.in/ns/ext/urid#map " \
  "$(values 'Required Features')"
check "extension data" "http://lv2plug.in/ns/ext/state#interface " "$(values 'Extension Data')"

# Each port as "symbol: its types", in index order.
ports=$(awk '
  /^\tPort [0-9]+:/ { if (symbol != "") print symbol ":" types; symbol = ""; types = ""; inport = 1; next }
  inport && /^\t\tType:/ { sub(/^\t\tType: */, ""); types = types " " $0; intypes = 1; next }
  inport && intypes && /^\t\t  +/ { sub(/^[ \t]+/, ""); types = types " " $0; next }
  inport && /^\t\tSymbol:/ { intypes = 0; sub(/^\t\tSymbol: */, ""); symbol = $0; next }
  { intypes = 0 }
  END { if (symbol != "") print symbol ":" types }' <<<"$info" \
  | sed -e 's|http://lv2plug.in/ns/lv2core#||g' -e 's|http://lv2plug.in/ns/ext/atom#||g')
port_types() {  # one port's types, sorted
  sed -n "s/^$1: //p" <<<"$ports" | tr ' ' '\n' | sort | tr '\n' ' '
}
check "ports in order" "audio_out_1 audio_out_2 in out latency freeWheeling enabled " \
  "$(cut -d: -f1 <<<"$ports" | tr '\n' ' ')"
check "audio_out_1 is an audio output" "AudioPort OutputPort " "$(port_types audio_out_1)"
check "audio_out_2 is an audio output" "AudioPort OutputPort " "$(port_types audio_out_2)"
check "in is an atom input" "AtomPort InputPort " "$(port_types in)"
check "out is an atom output" "AtomPort OutputPort " "$(port_types out)"
check "no audio input" "0" "$(grep -c 'AudioPort.*InputPort\|InputPort.*AudioPort' <<<"$ports" || true)"

presets=$(awk '/^\tPresets:/ { on = 1; next } on && /^\t +[^ ]/ { sub(/^[ \t]+/, ""); print; next } { on = 0 }' <<<"$info")
check "no presets" "" "$presets"

[ $failures -eq 0 ] || { echo "--- lv2info $uri"; echo "$info"; exit 1; }
