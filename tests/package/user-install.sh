#!/usr/bin/env bash
# user-install.sh BUILD_DIR: what ./brelvon install does for the user whose
# HOME this is (the test's own): each deliverable lies where its hosts look,
# and LV2 hosts, asking lilv with its default search path, find Brelvon.lv2
# in ~/.lv2; the standalone program is brelvon, as in the Debian package, with
# a desktop entry that starts it by its full path and its icons; and a
# program an earlier install left as ~/.local/bin/Brelvon goes, while a file
# of the user's own of that name stays.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
standalone=$build/Brelvon_artefacts/Release/Standalone/Brelvon
status=0
ok() { echo "ok   $*"; }
failed() { echo "FAIL $*"; status=1; }

mkdir -p "$HOME/.local/bin"
printf '#!/bin/sh\necho mine\n' > "$HOME/.local/bin/Brelvon"
"$here/setup/install.sh" "$build" > "$HOME/install.log"
if grep -q 'mine' "$HOME/.local/bin/Brelvon"; then ok "a Brelvon file of the user's own stays"; else failed "the user's own ~/.local/bin/Brelvon was touched"; fi

cp "$standalone" "$HOME/.local/bin/Brelvon"
"$here/setup/install.sh" "$build" | tee "$HOME/install.log"
if [ ! -e "$HOME/.local/bin/Brelvon" ] && grep -qx "removed $HOME/.local/bin/Brelvon, installed by an earlier version under that name" "$HOME/install.log"; then
  ok "the program an earlier install left as ~/.local/bin/Brelvon is removed, and the install says so"
else
  failed "~/.local/bin/Brelvon, the earlier install's program, is still there or the install did not say"
fi

for installed in .vst3/Brelvon.vst3/Contents/x86_64-linux/Brelvon.so .vst3/Brelvon.vst3/Contents/x86_64-linux/brelvon-webview-helper \
                 .clap/Brelvon.clap .clap/brelvon-webview-helper \
                 .lv2/Brelvon.lv2/libBrelvon.so .lv2/Brelvon.lv2/manifest.ttl .lv2/Brelvon.lv2/brelvon-webview-helper \
                 .local/bin/brelvon .local/share/applications/studio.brelvon.Brelvon.desktop \
                 .local/share/icons/hicolor/scalable/apps/studio.brelvon.Brelvon.svg \
                 .local/share/icons/hicolor/48x48/apps/studio.brelvon.Brelvon.png \
                 .local/share/icons/hicolor/128x128/apps/studio.brelvon.Brelvon.png \
                 .local/share/icons/hicolor/256x256/apps/studio.brelvon.Brelvon.png; do
  if [ -f "$HOME/$installed" ]; then ok "~/$installed"; else failed "no ~/$installed"; fi
done
if cmp -s "$standalone" "$HOME/.local/bin/brelvon" && [ -x "$HOME/.local/bin/brelvon" ]; then
  ok "~/.local/bin/brelvon is the standalone program"
else
  failed "~/.local/bin/brelvon is not the built standalone program"
fi

entry=$HOME/.local/share/applications/studio.brelvon.Brelvon.desktop
if report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ]; then ok "the desktop entry validates"; else failed "desktop-file-validate: $report"; fi
exec_line=$(grep '^Exec=' "$entry")
if [ "$exec_line" = "Exec=$HOME/.local/bin/brelvon" ]; then ok "the desktop entry starts ~/.local/bin/brelvon"; else failed "the desktop entry has $exec_line"; fi
if diff <(grep -v '^Exec=' "$here/packaging/brelvon.desktop.in" | sed 's/@APP_ID@/studio.brelvon.Brelvon/') <(grep -v '^Exec=' "$entry") >/dev/null; then
  ok "the rest of the entry is the package's"
else
  failed "the desktop entry differs from the package's beyond its Exec line"
fi
if grep -q 'ALSA' "$HOME/install.log"; then failed "the install printed an ALSA line"; else ok "no ALSA line in the install's output"; fi

unset LV2_PATH
bundle=$(lv2info https://brelvon.studio/plugins/brelvon 2>/dev/null | sed -n 's/^\tBundle: *//p')
if [ "$bundle" = "file://$HOME/.lv2/Brelvon.lv2/" ]; then
  ok "lv2info finds the plug-in in ~/.lv2"
else
  failed "lv2info finds the plug-in in '$bundle', not in ~/.lv2"
fi
exit $status
