#!/usr/bin/env bash
# toolchain.sh CACHE: what the Windows cross build needs beyond Debian's
# MinGW-w64 compiler, made once into CACHE/tools/mingw-w64:
#   headers/  trixie's mingw-w64 12 headers (bookworm's 10 lack d2d1_3.h and
#             the UI Automation interfaces JUCE 8 uses), unpacked from their
#             packages, never installed over the system's;
#   libs/     static MinGW builds of Debian's libpng and libjpeg-turbo, which
#             Debian's JUCE source leaves out (zlib is libz-mingw-w64-dev's).
# apt checks every download against the archive's signed indexes; the files
# whose upstream contents must not change are pinned by SHA-256 below as well.
# Skips all work when a tree made by this same script is there.
set -euo pipefail
cache=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest=$cache/tools/mingw-w64
downloads=$cache/downloads/mingw-w64
jobs=${BRELVON_JOBS:-$(nproc)}
headers_version=12.0.0-5

declare -A deb_sha256=(
  [mingw-w64-common]=97dce5d0d8aff1cade4786ad4ef5078345477a598829afcac2e7f2fbc5399990
  [mingw-w64-x86-64-dev]=0bf89cf7454cccb49cd2a46a6f7b33896f6ae3a1a2fe33e02c40be6155bbb385
)
# Bookworm's current revisions of these source packages are taken (security
# fixes arrive as Debian patches); the upstream tarballs stay these.
declare -A orig_sha256=(
  [libpng1.6]=a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
  [libjpeg-turbo]=254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c
)

fail() { echo "mingw-w64 toolchain: $*" >&2; exit 1; }

stamp=$( { cat "${BASH_SOURCE[0]}" "$here/../cmake/MinGW-w64-x86_64.cmake"; } | sha256sum | cut -c1-16)
mkdir -p "$cache/tools" "$downloads"
exec 9>"$cache/tools/mingw-w64.lock"; flock 9
if [ "$(cat "$dest/.brelvon-ready" 2>/dev/null)" = "$stamp" ]; then
  echo "MinGW-w64 headers and libraries are ready in $dest"
  exit 0
fi

work=$dest.tmp
rm -rf "$work"
mkdir -p "$work"

# The headers: binary packages of trixie through a private apt view, so the
# machine's own sources and package database are never touched.
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
conf=$downloads/apt-trixie
mkdir -p "$conf/lists/partial" "$conf/cache/archives/partial"
echo "deb $mirror trixie main" > "$conf/sources.list"
opts=(-o "Dir::Etc::sourcelist=$conf/sources.list" -o "Dir::Etc::sourceparts=-"
      -o "Dir::State::Lists=$conf/lists" -o "Dir::Cache=$conf/cache"
      -o "Dir::State::status=/dev/null" -o "APT::Sandbox::User=root")
deb_intact() { echo "${deb_sha256[$1]}  $downloads/$1_${headers_version}_all.deb" | sha256sum --quiet -c - >/dev/null 2>&1; }
need_download=
for p in "${!deb_sha256[@]}"; do deb_intact "$p" || need_download=yes; done
if [ -n "$need_download" ]; then
  apt-get "${opts[@]}" update -qq || fail "apt-get update of the trixie view"
  wanted=()
  for p in "${!deb_sha256[@]}"; do wanted+=("$p=$headers_version"); done
  (cd "$downloads" && apt-get "${opts[@]}" download -qq "${wanted[@]}") \
    || fail "downloading the mingw-w64 $headers_version headers"
fi
for p in "${!deb_sha256[@]}"; do
  deb_intact "$p" || fail "${p}_${headers_version}_all.deb does not have its checksum"
  dpkg-deb -x "$downloads/${p}_${headers_version}_all.deb" "$work/root" || fail "unpacking $p"
done
# The x86-64 folder's headers are links into the common one: copied as files.
mkdir -p "$work/headers"
cp -rL "$work/root/usr/x86_64-w64-mingw32/include/." "$work/headers/"
rm -rf "$work/root"

# The static libraries, built with the system's headers: they need only the C
# runtime.
toolchain=$here/../cmake/MinGW-w64-x86_64.cmake
build_library() {
  local package=$1 folder=$2
  shift 2
  local dl=$downloads/$package
  "$here/apt-source.sh" bookworm "$package" "$dl" >/dev/null || fail "downloading the $package source package"
  local orig
  orig=$(ls "$dl"/*.orig.tar.* | head -n 1)
  echo "${orig_sha256[$package]}  $orig" | sha256sum --quiet -c - || fail "$orig does not have its checksum"
  local dsc
  dsc=$(ls -t "$dl"/*.dsc | head -n 1)
  dpkg-source --no-check -x "$dsc" "$work/$folder" >/dev/null || fail "unpacking $package"
  cmake -S "$work/$folder" -B "$work/$folder-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/libs" "$@" >"$work/$folder.log" 2>&1 \
    && cmake --build "$work/$folder-build" -j "$jobs" >>"$work/$folder.log" 2>&1 \
    && cmake --install "$work/$folder-build" >>"$work/$folder.log" 2>&1 \
    || { tail -n 30 "$work/$folder.log" >&2; fail "building $package (log: $work/$folder.log)"; }
  # JUCE reads libjpeg's internal header too, which Debian's libjpeg-dev installs.
  if [ -f "$work/$folder/jpegint.h" ]; then cp "$work/$folder/jpegint.h" "$work/libs/include/"; fi
  # The licence texts go with every binary that links the library in.
  mkdir -p "$work/libs/licenses/$package"
  local text
  for text in LICENSE LICENSE.md README.ijg; do
    if [ -f "$work/$folder/$text" ]; then cp "$work/$folder/$text" "$work/libs/licenses/$package/"; fi
  done

  rm -rf "$work/$folder" "$work/$folder-build"
}

build_library libpng1.6 libpng -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
build_library libjpeg-turbo libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
rm -rf "$work/libs/bin" "$work/libs/share" "$work"/*.log "$work"/*.orig.tar.* "$work"/*.debian.tar.* "$work"/*.dsc

echo "$stamp" > "$work/.brelvon-ready"
rm -rf "$dest"
mv "$work" "$dest"
echo "MinGW-w64 headers and libraries made in $dest"
