#!/usr/bin/env bash
# copyright-file.sh BUILD_DIR JUCE_DIR [EXTRA...]: prints the copyright file of
# a package: packaging/copyright.in (with the identity BUILD_DIR's build wrote
# and JUCE's version), then the files EXTRA
# (paragraphs of components a package adds), then the licence texts as
# Debian's juce package words them (each a paragraph beginning with
# "License:"). Fails when a licence text is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$here/setup/product-identity.sh"
load_identity "$1"
juce=$2
shift 2
juce_version=$(dpkg-parsechangelog -l "$juce/debian/changelog" -S Version)
licences="AGPL-3 GPL-3 BSD-3-clause ISC MIT~old Apache-2.0 Expat"
text=$(
  sed "s/@JUCE_VERSION@/$juce_version/" "$here/packaging/copyright.in" | fill_identity
  for extra in "$@"; do printf '\n'; cat "$extra"; done
  awk -v wanted=" $licences " '
    BEGIN { RS = "" }
    { first = $0; sub(/\n.*/, "", first) }
    first ~ /^License: / && index(wanted, " " substr(first, 10) " ") { printf "\n%s\n", $0 }
  ' "$juce/debian/copyright"
)
for name in $licences; do
  grep -qx "License: $name" <<<"$text" || { echo "copyright-file: no licence text for $name in $juce/debian/copyright" >&2; exit 1; }
done
printf '%s\n' "$text"
