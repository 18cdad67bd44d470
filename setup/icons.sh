#!/usr/bin/env bash
# icons.sh HICOLOR_DIR NAME: writes the program's icon, in the palette's
# colours, into a hicolor icon theme folder as scalable/apps/NAME.svg and as
# 48, 128 and 256 px PNGs beside it. The Debian package and a user's install
# both take their icons from here.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 HICOLOR_DIR NAME" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
icons=$1 name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

icon=$work/brelvon.svg
cmake -DPALETTE="$here/web/palette.css" -DIN="$here/packaging/brelvon.svg" -DOUT="$icon" -P "$here/cmake/Palette.cmake" \
  || { echo "icons: the palette's colours could not be written into the icon" >&2; exit 1; }
install -D -m 0644 "$icon" "$icons/scalable/apps/$name.svg"
for size in 48 128 256; do
  mkdir -p "$icons/${size}x$size/apps"
  rsvg-convert -w $size -h $size "$icon" -o "$icons/${size}x$size/apps/$name.png"
done
