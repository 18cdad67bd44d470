#!/usr/bin/env bash
# midnam-dtd.sh CACHE: installs the MIDNAM document type (the MMA's
# MIDINameDocument10.dtd and the MIDIEvents10.dtd it includes) into
# CACHE/tools/midnam-dtd, with an XML catalog that maps their public
# identifiers to them, so xmllint validates a MIDNAM file without the
# network. Debian's ardour-data ships the device files without them; the
# ardour source package has both in its patchfiles folder, and only they are
# taken from its tarball. Skips all work when they are already there.
set -euo pipefail
cache=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=7.3.0+ds0
dest=$cache/tools/midnam-dtd
downloads=$cache/downloads/ardour
tarball=$downloads/ardour_$version.orig.tar.xz
# The checksum the package's .dsc lists for the tarball.
tarball_sha256=683a04b844b6fa7071ceb5fa3ffa5ea94c0fd291a95265741d47783f5c7ba215
inner=Ardour-7.3.0/share/patchfiles

fail() { echo "midnam-dtd: $*" >&2; exit 1; }
. "$here/tool-folder.sh"

if tool_folder_ready "$cache" midnam-dtd "$dest" "$tarball_sha256" catalog.xml; then
  echo "MIDNAM document type is ready in $dest"
  exit 0
fi

"$here/apt-source.sh" bookworm "ardour=1:$version-1" "$downloads" "$tarball_sha256=$(basename "$tarball")" \
  || fail "download of the ardour source package"

work=$(start_tool_folder "$dest")
tar -xJf "$tarball" -C "$work" --strip-components=3 "$inner/MIDINameDocument10.dtd" "$inner/MIDIEvents10.dtd" \
  || fail "unpacking the document type from $tarball"
cat > "$work/catalog.xml" <<'CATALOG'
<?xml version="1.0"?>
<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">
  <public publicId="-//MIDI Manufacturers Association//DTD MIDINameDocument 1.0//EN" uri="MIDINameDocument10.dtd"/>
  <public publicId="-//MIDI Manufacturers Association//DTD MIDIEvents 1.0//EN" uri="MIDIEvents10.dtd"/>
</catalog>
CATALOG
finish_tool_folder "$work" "$dest" "$tarball_sha256"
echo "MIDNAM document type installed into $dest"
