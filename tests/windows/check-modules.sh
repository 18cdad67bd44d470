#!/usr/bin/env bash
# check-modules.sh VST3_MODULE CLAP_MODULE PROGRAM VERSION: the three Windows
# files as the system meets them, read with MinGW's objdump and windres:
#   - the VST3 module exports GetPluginFactory, InitDll and ExitDll, the CLAP
#     module clap_entry;
#   - each imports only the system's DLLs (nothing of MinGW's runtime, which is
#     linked in statically, and no library a user would have to install);
#   - each carries the application manifest (asInvoker, Common Controls 6);
#     the program and the VST3 module carry the version resource, one patch
#     step below VERSION, and the CLAP module none.
set -euo pipefail
vst3=$1 clap=$2 program=$3 version=$4
objdump=x86_64-w64-mingw32-objdump windres=x86_64-w64-mingw32-windres
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# DLLs every Windows 10 has; the modules may use no other.
system_dlls=" advapi32 comctl32 comdlg32 crypt32 d2d1 d3d11 dbghelp dcomp dwmapi dwrite dxgi gdi32 gdiplus
  glu32 imm32 iphlpapi kernel32 msvcrt ole32 oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi
  user32 uxtheme version winhttp wininet winmm ws2_32"
system_dlls=" $(echo $system_dlls) "

exports_of() { "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p'; }
imports_of() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sed 's/\.dll$//'; }

check_exports() {
  local file=$1 name
  shift
  local found
  found=$(exports_of "$file")
  for name in "$@"; do
    grep -qx "$name" <<<"$found" || fail "$(basename "$file") does not export $name (exports: $(echo $found))"
  done
}

check_imports() {
  local file=$1 dll count=0
  for dll in $(imports_of "$file"); do
    count=$((count + 1))
    [[ "$system_dlls" == *" $dll "* ]] || fail "$(basename "$file") imports $dll.dll, which is not a system DLL"
  done
  [ "$count" -gt 0 ] || fail "$(basename "$file"): no imports found (not a PE file?)"
}

IFS=. read -r major minor patch <<<"$version"
resource_version="$major.$minor.$((patch - 1))"

check_resources() {
  local file=$1 wants_version=$2 rc
  rc=$("$windres" -i "$file" -O rc 2>/dev/null) || { fail "$(basename "$file"): windres cannot read its resources"; return; }
  grep -q 'level=""asInvoker"" uiAccess=""false""' <<<"$rc" || fail "$(basename "$file"): no asInvoker manifest"
  grep -q 'name=""Microsoft.Windows.Common-Controls""' <<<"$rc" || fail "$(basename "$file"): the manifest lacks Common Controls"
  grep -q 'version=""6.0.0.0""' <<<"$rc" || fail "$(basename "$file"): the manifest lacks version 6.0.0.0"
  if [ "$wants_version" = yes ]; then
    local expected
    for expected in "FILEVERSION $major, $minor, $((patch - 1)), 0" 'BLOCK "040904E4"' \
                    'VALUE "CompanyName", "Brelvon Studio"' 'VALUE "FileDescription", "Brelvon"' \
                    'VALUE "ProductName", "Brelvon"' "VALUE \"FileVersion\", \"$resource_version\"" \
                    "VALUE \"ProductVersion\", \"$resource_version\"" 'VALUE "Translation", 0x409, 1252'; do
      grep -qF "$expected" <<<"$rc" || fail "$(basename "$file"): the version resource lacks: $expected"
    done
    # windres leaves out a product version of 0.0.0.0.
    ! grep -q PRODUCTVERSION <<<"$rc" || fail "$(basename "$file"): its fixed product version is not 0.0.0.0"
  else
    ! grep -q VERSIONINFO <<<"$rc" || fail "$(basename "$file") carries a version resource"
  fi
}

check_exports "$vst3" GetPluginFactory InitDll ExitDll
check_exports "$clap" clap_entry
for file in "$vst3" "$clap" "$program"; do check_imports "$file"; done
check_resources "$vst3" yes
check_resources "$program" yes
check_resources "$clap" no

if [ "$failures" -gt 0 ]; then
  echo "check-modules: $failures problems"
  exit 1
fi
echo "check-modules: exports, imports and resources as expected"
