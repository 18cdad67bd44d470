#!/usr/bin/env bash
# install.sh BUILD_DIR: installs what BUILD_DIR holds where Linux hosts and
# users look for it: Brelvon.vst3 into ~/.vst3, Brelvon.clap with its web-view
# helper program beside it into ~/.clap (when it was built), Brelvon.lv2 into
# ~/.lv2 and the standalone program into ~/.local/bin.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
artefacts=$build/Brelvon_artefacts/Release

vst3=$artefacts/VST3/Brelvon.vst3
standalone=$artefacts/Standalone/Brelvon
clap=$artefacts/CLAP/Brelvon.clap
clap_helper=$artefacts/CLAP/brelvon-webview-helper
lv2=$artefacts/LV2/Brelvon.lv2

[ -d "$vst3" ] || { echo "install: $vst3 is missing (build first)" >&2; exit 1; }
[ -x "$standalone" ] || { echo "install: $standalone is missing (build first)" >&2; exit 1; }
[ -d "$lv2" ] || { echo "install: $lv2 is missing (build first)" >&2; exit 1; }

# Copies to a temporary name beside the target first, so a host scanning the
# folder never sees half a bundle.
put() {
  local from=$1 to_dir=$2 name
  name=$(basename "$from")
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
put "$standalone" "$HOME/.local/bin"

echo "DAWs find the plug-ins in $HOME/.vst3, $HOME/.clap and $HOME/.lv2 under the name Brelvon (let the DAW rescan its plug-ins)."
case ":$PATH:" in
  *":$HOME/.local/bin:"*) echo "start the standalone program with: Brelvon" ;;
  *) echo "$HOME/.local/bin is not on PATH: start the standalone program with $HOME/.local/bin/Brelvon,"
     echo "or add the folder to PATH (for example the line  export PATH=\"\$HOME/.local/bin:\$PATH\"  in ~/.profile, then log in again) and start it with: Brelvon" ;;
esac
