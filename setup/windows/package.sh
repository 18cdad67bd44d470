#!/usr/bin/env bash
# package.sh BUILD_ROOT JUCE_DIR [OUT]: BUILD_ROOT/package/brelvon_VERSION_windows-x64.zip
# (beside the Debian package; in OUT when given) from the Windows build in BUILD_ROOT/windows:
# Brelvon.vst3 (the bundle), Brelvon.clap, Brelvon.exe, a short README.txt
# and LICENSES.txt (the Debian package's copyright file, the statically
# linked libraries' paragraphs, and their licence texts). The same bytes each
# time from the same build: file times are the changelog's, entries sorted.
# Prints the archive's path on its last line.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_ROOT JUCE_DIR [OUT]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
root=$(cd "$1" && pwd)
juce=$2
cache=${BRELVON_CACHE:-/var/cache/brelvon}
artefacts=$root/windows/Brelvon_artefacts/Release
fail() { echo "package --windows: $*" >&2; exit 1; }
. "$here/setup/product-identity.sh"
load_identity "$root/windows" || fail "the Windows build wrote no identity"

version=$brelvon_version
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$here/packaging/changelog" -S Timestamp)}
for file in VST3/Brelvon.vst3/Contents/x86_64-win/Brelvon.vst3 CLAP/Brelvon.clap Standalone/Brelvon.exe; do
  [ -f "$artefacts/$file" ] || fail "no $artefacts/$file (./brelvon build --windows makes it)"
done

out=${3:-$root/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)

name=brelvon_${version}_windows-x64
stage=$out/$name.tmp
rm -rf "$stage"
mkdir -p "$stage/$name"
cp -r "$artefacts/VST3/Brelvon.vst3" "$artefacts/CLAP/Brelvon.clap" "$artefacts/Standalone/Brelvon.exe" "$stage/$name/"
fill_identity "$here/packaging/windows/README.txt.in" | sed 's/$/\r/' > "$stage/$name/README.txt"

licences=$cache/tools/mingw-w64/libs/licenses
{
  "$here/setup/copyright-file.sh" "$root/windows" "$juce" "$here/packaging/windows/copyright-static.txt"
  for text in "$licences/libpng1.6/LICENSE" "$licences/libjpeg-turbo/LICENSE.md" "$licences/libjpeg-turbo/README.ijg" \
              /usr/share/doc/libz-mingw-w64-dev/copyright /usr/share/doc/mingw-w64-common/copyright \
              /usr/share/doc/gcc-mingw-w64-base/copyright; do
    [ -f "$text" ] || fail "no licence text $text"
    printf '\n\n==== %s\n\n' "$(basename "$(dirname "$text")")/$(basename "$text")"
    cat "$text"
  done
} | sed 's/\r$//; s/$/\r/' > "$stage/$name/LICENSES.txt" || fail "LICENSES.txt could not be made"

find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip=$out/$name.zip
rm -f "$zip"
(cd "$stage" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -q -9 "$zip" -@) || fail "zip failed"
rm -rf "$stage"
echo "size: $(du -h "$zip" | cut -f1) ($(stat -c %s "$zip") bytes)"
echo "$zip"
