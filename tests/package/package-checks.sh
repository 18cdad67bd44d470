#!/usr/bin/env bash
# package-checks.sh BUILD_DIR JUCE_DIR: builds the Debian package as
# ./brelvon package does and checks it as Debian's tools see it: lintian (no
# error and no warning), the desktop entry (desktop-file-validate), the
# AppStream metainfo (appstreamcli validate), the package's fields, its file
# list and its dependencies (packages of the archive, none for development).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 juce=$2

failures=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; failures=$((failures + 1)); }

"$here/setup/package-deb.sh" "$build" "$juce" > "$build/package.log" 2>&1 \
  || { cat "$build/package.log"; echo "FAIL the package did not build"; exit 1; }
deb=$(tail -n 1 "$build/package.log")
ok "built $(basename "$deb"): $(grep '^size:' "$build/package.log")"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# Errors and warnings fail; the pedantic and informational tags the README
# explains are shown but allowed.
report=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if grep -q '^[EW]: ' <<<"$report"; then bad "lintian reports errors or warnings"; else ok "lintian: no errors, no warnings"; fi

if desktop-file-validate "$unpacked/usr/share/applications/studio.brelvon.Brelvon.desktop"; then
  ok "desktop-file-validate accepts the desktop entry"
else
  bad "desktop-file-validate rejects the desktop entry"
fi
if appstreamcli validate --no-net --explain "$unpacked/usr/share/metainfo/studio.brelvon.Brelvon.metainfo.xml"; then
  ok "appstreamcli validate accepts the metainfo"
else
  bad "appstreamcli validate rejects the metainfo"
fi

field() { dpkg-deb -f "$deb" "$1"; }
version=$(head -n 1 "$here/VERSION")
[ "$(field Package) $(field Version) $(field Architecture)" = "brelvon $version amd64" ] \
  && ok "brelvon $version for amd64" || bad "package, version, architecture: $(field Package) $(field Version) $(field Architecture)"
[ "$(basename "$deb")" = "brelvon_${version}_amd64.deb" ] && ok "named brelvon_${version}_amd64.deb" || bad "named $(basename "$deb")"

# Every package named in Depends (alternatives too) is one the archive has,
# and none is a development package.
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed -e 's/(.*)//' -e 's/ //g' | grep .)
for name in $names; do
  apt-cache show "$name" >/dev/null 2>&1 || bad "Depends names $name, which the archive does not have"
done
if grep -E -- '-dev$|-dbg$' <<<"$names"; then bad "Depends names development packages"; else ok "Depends: $depends"; fi
for needed in libc6 libstdc++6 libasound2 libcurl4 libwebkit2gtk-4.1-0 libx11-6; do
  grep -qx "$needed" <<<"$names" || bad "Depends lacks $needed"
done

# The files, where hosts, desktops and Debian look for them.
expected=$(cat <<'EOF'
./usr/bin/brelvon
./usr/lib/clap/Brelvon.clap
./usr/lib/clap/brelvon-webview-helper
./usr/lib/lv2/Brelvon.lv2/brelvon-webview-helper
./usr/lib/lv2/Brelvon.lv2/dsp.ttl
./usr/lib/lv2/Brelvon.lv2/libBrelvon.so
./usr/lib/lv2/Brelvon.lv2/manifest.ttl
./usr/lib/lv2/Brelvon.lv2/ui.ttl
./usr/lib/vst3/Brelvon.vst3/Contents/x86_64-linux/Brelvon.so
./usr/lib/vst3/Brelvon.vst3/Contents/x86_64-linux/brelvon-webview-helper
./usr/share/applications/studio.brelvon.Brelvon.desktop
./usr/share/doc/brelvon/changelog.gz
./usr/share/doc/brelvon/copyright
./usr/share/icons/hicolor/128x128/apps/studio.brelvon.Brelvon.png
./usr/share/icons/hicolor/256x256/apps/studio.brelvon.Brelvon.png
./usr/share/icons/hicolor/48x48/apps/studio.brelvon.Brelvon.png
./usr/share/icons/hicolor/scalable/apps/studio.brelvon.Brelvon.svg
./usr/share/man/man1/brelvon.1.gz
./usr/share/metainfo/studio.brelvon.Brelvon.metainfo.xml
EOF
)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [ "$actual" = "$expected" ]; then
  ok "the package holds exactly the expected files"
else
  bad "the package's files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$actual") || true
fi
! grep -q 'var(--' "$unpacked/usr/share/icons/hicolor/scalable/apps/studio.brelvon.Brelvon.svg" \
  || bad "the scalable icon still names palette colours instead of holding them"
for size in 48 128 256; do
  file "$unpacked/usr/share/icons/hicolor/${size}x$size/apps/studio.brelvon.Brelvon.png" | grep -q "$size x $size" \
    || bad "the ${size}x$size icon is not $size by $size pixels"
done

# The manual page names the packaged version, filled in when the package is built.
title=$(zcat "$unpacked/usr/share/man/man1/brelvon.1.gz" | head -n 1)
grep -Eqx "\.TH BRELVON 1 \"[A-Z][a-z]+ [0-9]{4}\" \"Brelvon ${version//./\\.}\" \"User Commands\"" <<<"$title" \
  && ok "the manual page is for Brelvon $version" || bad "the manual page's title line: $title"

# The copyright file names JUCE's licence terms and each bundled component.
copyright=$unpacked/usr/share/doc/brelvon/copyright
for text in "License: AGPL-3 or JUCE-8" "juce.com/legal/juce-8-licence" "GNU AFFERO GENERAL PUBLIC LICENSE" \
            "Steinberg Media Technologies" "LV2_SDK/lv2" "harfbuzz" "sheenbidi" "pslextensions" "Alexandre Bique"; do
  grep -qF "$text" "$copyright" || bad "the copyright file does not name \"$text\""
done

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
