#!/usr/bin/env bash
# clap-headers.sh CACHE: installs the CLAP 1.1.6 headers into
# CACHE/tools/clap/include/clap. Debian packages no CLAP SDK for bookworm, but
# the lsp-plugins source package carries the complete header set; only that
# folder is taken from its tarball. Skips all work when the same headers are
# already there.
set -euo pipefail
cache=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=1.2.5
dest=$cache/tools/clap
downloads=$cache/downloads/lsp-plugins
tarball=$downloads/lsp-plugins_$version.orig.tar.gz
# The archive here lacks the package's .debian.tar.xz; this checksum (the one
# the .dsc lists) vouches for the tarball.
tarball_sha256=618aedf856e963b884ba2d1ac3809ef78056d521c3934387f20152ce45b67e4c
inner=lsp-plugins/modules/lsp-3rd-party/include/clap

fail() { echo "clap-headers: $*" >&2; exit 1; }
. "$here/tool-folder.sh"

if tool_folder_ready "$cache" clap-headers "$dest" "$tarball_sha256" include/clap/clap.h; then
  echo "CLAP headers are ready in $dest"
  exit 0
fi

"$here/apt-source.sh" bookworm "lsp-plugins=$version-1" "$downloads" "$tarball_sha256=$(basename "$tarball")" \
  || fail "download of the lsp-plugins source package"

work=$(start_tool_folder "$dest")
mkdir "$work/include"
tar -xzf "$tarball" -C "$work/include" --strip-components=4 "$inner" \
  || fail "unpacking the CLAP headers from $tarball"
grep -q 'CLAP_VERSION_MINOR 1' "$work/include/clap/version.h" \
  || fail "the tarball's CLAP headers are not version 1.1"
finish_tool_folder "$work" "$dest" "$tarball_sha256"
echo "CLAP headers installed into $dest"
