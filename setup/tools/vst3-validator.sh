#!/usr/bin/env bash
# vst3-validator.sh CACHE [windows]: builds Steinberg's VST3 validator from
# Debian's vst3sdk source package into CACHE/tools/vst3-validator/validator,
# or with "windows" for Windows x64 with MinGW-w64 into
# CACHE/tools/vst3-validator-windows/validator.exe (run under Wine by the
# Windows tests). Skips all work when a validator built from the same tarballs
# and the same build description is already there (and, on Linux, runs).
set -euo pipefail
cache=$1 target=${2:-linux}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=3.7.10.14+~4.13.3
dest=$cache/tools/vst3-validator
program=validator
cross=()
if [ "$target" = windows ]; then
  dest=$cache/tools/vst3-validator-windows
  program=validator.exe
  cross=(-DCMAKE_TOOLCHAIN_FILE="$here/../cmake/MinGW-w64-x86_64.cmake")
fi
downloads=$cache/downloads/vst3sdk
jobs=${BRELVON_JOBS:-$(nproc)}

# The archive here lacks the package's .dsc, so nothing vouches for the
# tarballs but these checksums. The vstgui4 tarball arrives too; the
# validator does not need it.
declare -A tarball_sha256=(
  [base]=b9eb5c1e57ca2ef6b2560dd0e13822dd5a51e437b8f5a6c421b099d621d2bffb
  [cmake]=f4699e910a67e585d7d177b2a48f6aa43706b3f073c8e454615f094484374349
  [pluginterfaces]=fd426c6b26ef93fdfdc8aef7e9b836c1bf43f25b8a1ef4c0642a41fb9250ab8a
  [public-sdk]=ca1f70406b36f0763c799085c67deed5befc69514cc2b9cacb804512e95db335
)
# Where each component lies in the SDK tree.
declare -A component_dir=([base]=base [cmake]=cmake [pluginterfaces]=pluginterfaces [public-sdk]=public.sdk)

fail() { echo "vst3-validator: $*" >&2; exit 1; }
tarball() { echo "$downloads/vst3sdk_$version.orig-$1.tar.gz"; }

stamp=$( { echo "$version $target"; cat "${BASH_SOURCE[0]}"; printf '%s\n' "${tarball_sha256[@]}" | sort; cat "$here/vst3-validator/CMakeLists.txt"; } | sha256sum | cut -c1-16)

# Only a start-up check: the validator's -selftest can hang for good on a
# busy machine (its "Send message on 2nd thread" case may miss its wake-up).
# The Windows one is run by the Windows tests only.
starts() { [ "$target" = windows ] && [ -f "$1" ] || "$1" -version >/dev/null 2>&1; }

mkdir -p "$cache/tools"
exec 9>"$cache/tools/vst3-validator.lock"; flock 9   # one build at a time per cache
if [ "$(cat "$dest/.brelvon-ready" 2>/dev/null)" = "$stamp" ] && starts "$dest/$program"; then
  echo "VST3 validator ($target) is ready in $dest"
  exit 0
fi

wanted=()
for c in "${!tarball_sha256[@]}"; do wanted+=("${tarball_sha256[$c]}=$(basename "$(tarball "$c")")"); done
"$here/apt-source.sh" trixie "vst3sdk=3.7.10.14+~4.13.3-4" "$downloads" "${wanted[@]}" \
  || fail "download of the vst3sdk source package"

work=$dest.tmp
rm -rf "$work"
mkdir -p "$work/sdk"
for c in "${!component_dir[@]}"; do
  mkdir -p "$work/sdk/${component_dir[$c]}"
  tar -xzf "$(tarball "$c")" -C "$work/sdk/${component_dir[$c]}" --strip-components=1 \
    || fail "unpacking the $c tarball"
done

. "$here/build-folder.sh"
[ -n "${CCACHE_DIR:-}" ] || use_ccache "$cache"
configure_folder "$here/vst3-validator" "$work/build" ${cross[@]+"${cross[@]}"} -DCMAKE_BUILD_TYPE=Release \
  -DVST3_SDK_DIR="$work/sdk" || fail "configuring the validator build"
logged "$work/build.log" 30 cmake --build "$work/build" --target validator -j "$jobs" \
  || fail "building the validator"
# The SDK puts it under bin/Release on Linux and under bin for MinGW.
built=$(find "$work/build/bin" -name "$program" -type f | head -n 1)
[ -n "$built" ] && starts "$built" || fail "the built validator does not start"

rm -rf "$dest"
mkdir -p "$dest"
cp "$built" "$dest/$program"
echo "$stamp" > "$dest/.brelvon-ready"
rm -rf "$work"
echo "VST3 validator ($target) built into $dest"
