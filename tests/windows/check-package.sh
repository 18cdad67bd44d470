#!/usr/bin/env bash
# check-package.sh BUILD_ROOT JUCE_DIR VERSION: ./brelvon package --windows's
# archive, made twice into this test's HOME: the same bytes both times, and
# exactly the three deliverables (the VST3 bundle whole), README.txt naming the
# version and LICENSES.txt with every component's paragraph.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
root=$1 juce=$2 version=$3
name=brelvon_${version}_windows-x64
zip=$HOME/first/$name.zip

"$here/setup/windows/package.sh" "$root" "$juce" "$HOME/first" >/dev/null
"$here/setup/windows/package.sh" "$root" "$juce" "$HOME/second" >/dev/null
cmp "$zip" "$HOME/second/$name.zip" || { echo "check-package: two runs made different archives"; exit 1; }

expected="$name/
$name/Brelvon.clap
$name/Brelvon.exe
$name/Brelvon.vst3/
$name/Brelvon.vst3/Contents/
$name/Brelvon.vst3/Contents/x86_64-win/
$name/Brelvon.vst3/Contents/x86_64-win/Brelvon.vst3
$name/LICENSES.txt
$name/README.txt"
listed=$(unzip -Z1 "$zip")
[ "$listed" = "$expected" ] || { printf 'check-package: the archive holds\n%s\n' "$listed"; exit 1; }

unzip -p "$zip" "$name/README.txt" | grep -q "^Brelvon $version for Windows x64" \
  || { echo "check-package: README.txt does not name version $version"; exit 1; }
licences=$(unzip -p "$zip" "$name/LICENSES.txt" | tr -d '\r')
for files in 'juce/\*' 'libpng/\*' 'libjpeg-turbo/\*' 'zlib/\*' 'mingw-w64/\*' 'gcc/\*'; do
  grep -q "^Files: $files" <<<"$licences" || { echo "check-package: LICENSES.txt has no paragraph for $files"; exit 1; }
done
echo "check-package: $(du -h "$zip" | cut -f1), the same bytes twice, as expected"
