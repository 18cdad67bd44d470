#!/usr/bin/env bash
# install.sh BUILD_DIR: installs what BUILD_DIR holds where Linux hosts and
# users look for it: Brelvon.vst3 into ~/.vst3, Brelvon.clap with its web-view
# helper program beside it into ~/.clap (when it was built), Brelvon.lv2 into
# ~/.lv2, and the standalone program as ~/.local/bin/brelvon (the name the
# Debian package gives it) with its desktop entry and icons under
# ~/.local/share.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
artefacts=$build/Brelvon_artefacts/Release
. "$here/setup/product-identity.sh"
load_identity "$build" || { echo "install: the build wrote no identity" >&2; exit 1; }

vst3=$artefacts/VST3/Brelvon.vst3
standalone=$artefacts/Standalone/Brelvon
clap=$artefacts/CLAP/Brelvon.clap
clap_helper=$artefacts/CLAP/brelvon-webview-helper
lv2=$artefacts/LV2/Brelvon.lv2

[ -d "$vst3" ] || { echo "install: $vst3 is missing (build first)" >&2; exit 1; }
[ -x "$standalone" ] || { echo "install: $standalone is missing (build first)" >&2; exit 1; }
[ -d "$lv2" ] || { echo "install: $lv2 is missing (build first)" >&2; exit 1; }

# put FROM TO_DIR [NAME]: copies to a temporary name beside the target first,
# so a host scanning the folder never sees half a bundle.
put() {
  local from=$1 to_dir=$2 name=${3:-$(basename "$1")}
  mkdir -p "$to_dir"
  rm -rf "$to_dir/.$name.new"
  cp -R "$from" "$to_dir/.$name.new"
  rm -rf "${to_dir:?}/$name"
  mv "$to_dir/.$name.new" "$to_dir/$name"
  echo "installed $to_dir/$name"
}

put "$vst3" "$HOME/.vst3"
if [ -e "$clap" ]; then
  # The module runs its web view through the helper beside it.
  put "$clap_helper" "$HOME/.clap"
  put "$clap" "$HOME/.clap"
else
  echo "no $clap: the CLAP plug-in was not built, skipped"
fi
put "$lv2" "$HOME/.lv2"
put "$standalone" "$HOME/.local/bin" brelvon

# Earlier installs named the program Brelvon: that copy goes, but only when it
# is this program (an ELF file that reads BRELVON_URL), not a file of the user's.
old=$HOME/.local/bin/Brelvon
if [ -f "$old" ] && [ "$(head -c 4 "$old")" = $'\x7fELF' ] && grep -qaF BRELVON_URL "$old"; then
  rm -f "$old"
  echo "removed $old, installed by an earlier version under that name"
fi

# desktop_exec PATH: the path as a desktop entry's Exec key writes a program:
# quoted when it holds anything but plain characters, with the characters
# the quoting reserves escaped, and every backslash escaped once more for the
# key's string value.
desktop_exec() {
  local path=$1
  if [[ $path =~ ^[A-Za-z0-9/._+-]+$ ]]; then
    printf '%s' "$path"
    return
  fi
  path=${path//\\/\\\\\\\\}
  path=${path//\"/\\\\\"}
  path=${path//\`/\\\\\`}
  path=${path//\$/\\\\\$}
  path=${path//%/%%}
  printf '"%s"' "$path"
}

# The desktop entry starts the program by its full path: a desktop session's
# PATH need not hold ~/.local/bin.
applications=$HOME/.local/share/applications
entry=$brelvon_app_id.desktop
mkdir -p "$applications"
exec_line="Exec=$(desktop_exec "$HOME/.local/bin/brelvon")"
while IFS= read -r line; do
  if [ "$line" = "Exec=brelvon" ]; then printf '%s\n' "$exec_line"; else printf '%s\n' "$line"; fi
done < <(fill_identity "$here/packaging/brelvon.desktop.in") > "$applications/.$entry.new"
mv "$applications/.$entry.new" "$applications/$entry"
echo "installed $applications/$entry"
"$here/setup/icons.sh" "$HOME/.local/share/icons/hicolor" "$brelvon_app_id"
echo "installed the icons in $HOME/.local/share/icons/hicolor"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$applications" || echo "update-desktop-database failed: the desktop's menu may show Brelvon only after the next login"
fi

echo "DAWs find the plug-ins in $HOME/.vst3, $HOME/.clap and $HOME/.lv2 under the name Brelvon (let the DAW rescan its plug-ins)."
echo "The desktop's menu shows the standalone program as Brelvon."
case ":$PATH:" in
  *":$HOME/.local/bin:"*) echo "start the standalone program with: brelvon" ;;
  *) echo "$HOME/.local/bin is not on PATH: start the standalone program with $HOME/.local/bin/brelvon,"
     echo "or add the folder to PATH (for example the line  export PATH=\"\$HOME/.local/bin:\$PATH\"  in ~/.profile, then log in again) and start it with: brelvon" ;;
esac
