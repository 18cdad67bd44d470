#!/usr/bin/env bash
# package-deb.sh BUILD_DIR JUCE_DIR: builds BUILD_DIR/package/brelvon_VERSION_amd64.deb
# from what BUILD_DIR holds: the plug-ins in the folders Linux hosts scan
# (/usr/lib/vst3, /usr/lib/clap, /usr/lib/lv2), the standalone program as
# /usr/bin/brelvon with its desktop entry, icons, AppStream metainfo and manual
# page, and the copyright file (licence texts from JUCE_DIR's debian/copyright).
# Depends comes from dpkg-shlibdeps, plus the libraries the programs load by
# name at run time. Prints the package's path on its last line.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR JUCE_DIR" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
juce=$(cd "$2" && pwd)
packaging=$here/packaging
artefacts=$build/Brelvon_artefacts/Release
fail() { echo "package: $*" >&2; exit 1; }
. "$here/setup/product-identity.sh"
load_identity "$build" || fail "the build wrote no identity"

version=$brelvon_version
app=$brelvon_app_id
changelog_version=$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)
[ "$changelog_version" = "$version" ] || fail "packaging/changelog is for $changelog_version, the product is $version"
grep -q "<release version=\"$version\"" "$packaging/brelvon.metainfo.xml.in" \
  || fail "the AppStream metainfo names no release $version"
# File times and compressed files take the release's date, so a package
# built twice from the same tree is the same.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$packaging/changelog" -S Timestamp)}

vst3=$artefacts/VST3/Brelvon.vst3
clap=$artefacts/CLAP/Brelvon.clap
lv2=$artefacts/LV2/Brelvon.lv2
standalone=$artefacts/Standalone/Brelvon
for built in "$vst3" "$clap" "$lv2" "$standalone" "$artefacts/CLAP/brelvon-webview-helper" \
             "$vst3/Contents/x86_64-linux/brelvon-webview-helper" "$lv2/brelvon-webview-helper"; do
  [ -e "$built" ] || fail "$built is missing (build first)"
done

out=$build/package
root=$out/root
rm -rf "$out"
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/vst3" "$root/usr/lib/clap" "$root/usr/lib/lv2" \
         "$root/usr/share/applications" "$root/usr/share/metainfo" "$root/usr/share/man/man1" \
         "$root/usr/share/doc/brelvon"

cp -R "$vst3" "$root/usr/lib/vst3/"
cp "$clap" "$root/usr/lib/clap/"
# The plug-ins run their web view through this program beside the module; the
# VST3 and LV2 bundles hold theirs.
cp "$artefacts/CLAP/brelvon-webview-helper" "$root/usr/lib/clap/"
cp -R "$lv2" "$root/usr/lib/lv2/"
cp "$standalone" "$root/usr/bin/brelvon"

# The programs and modules in the package, each followed by a zero byte.
binaries() {
  find "$root/usr" -type f \( -name '*.so' -o -name '*.clap' -o -name brelvon-webview-helper -o -path '*/usr/bin/*' \) -print0
}

# Debian ships programs without their symbol tables (the debug data is not
# packaged here).
while IFS= read -r -d '' binary; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$binary"
done < <(binaries)

fill_identity "$packaging/brelvon.desktop.in" > "$root/usr/share/applications/$app.desktop"
fill_identity "$packaging/brelvon.metainfo.xml.in" > "$root/usr/share/metainfo/$app.metainfo.xml"
"$here/setup/icons.sh" "$root/usr/share/icons/hicolor" "$app" || fail "the icons could not be made"
sed -e "s/@MONTH@/$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%B %Y')/" "$packaging/brelvon.1.in" \
  | fill_identity | gzip -9n > "$root/usr/share/man/man1/brelvon.1.gz"
gzip -9n < "$packaging/changelog" > "$root/usr/share/doc/brelvon/changelog.gz"

# The copyright file: ours, then the licence texts as Debian's juce package
# words them.
"$here/setup/copyright-file.sh" "$build" "$juce" > "$root/usr/share/doc/brelvon/copyright" \
  || fail "the copyright file could not be made"

find "$root" -type d -exec chmod 0755 {} +
find "$root/usr" -type f -exec chmod 0644 {} +
find "$root/usr" -type f \( -path '*/usr/bin/*' -o -name brelvon-webview-helper \) -exec chmod 0755 {} +

# The linked libraries' packages, from their shlibs files.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: brelvon\n\nPackage: brelvon\nArchitecture: amd64\n' > "$shlibs/debian/control"
mapfile -t -d '' programs < <(binaries)
linked=$(cd "$shlibs" && dpkg-shlibdeps -O "${programs[@]/#/-e}" 2>"$shlibs/warnings" | sed -n 's/^shlibs:Depends=//p') \
  || { cat "$shlibs/warnings" >&2; fail "dpkg-shlibdeps failed"; }
[ -n "$linked" ] || fail "dpkg-shlibdeps found no dependencies"
# JUCE loads these by name (dlopen), so dpkg-shlibdeps cannot see them: the
# web view's WebKitGTK (which brings GTK), and the X11 libraries every window
# needs. JACK is loaded the same way but is optional (Recommends); so is the
# program JUCE runs for the save dialog (zenity or kdialog; without either,
# JUCE shows a dialog of its own).
loaded="libwebkit2gtk-4.1-0, libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1"

installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
sed -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$linked, $loaded/" "$packaging/control.in" \
  | fill_identity > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb=$out/brelvon_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Depends: $linked, $loaded"
echo "size: $(du -h "$deb" | cut -f1) ($(stat -c %s "$deb") bytes), installed $installed_size KiB"
echo "$deb"
