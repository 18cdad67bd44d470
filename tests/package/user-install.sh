#!/usr/bin/env bash
# user-install.sh BUILD_DIR: what ./brelvon install does for the user whose
# HOME this is (the test's own): each deliverable lies where its hosts look,
# and LV2 hosts, asking lilv with its default search path, find Brelvon.lv2
# in ~/.lv2.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
"$here/setup/install.sh" "$build"

status=0
for installed in .vst3/Brelvon.vst3/Contents/x86_64-linux/Brelvon.so .vst3/Brelvon.vst3/Contents/x86_64-linux/brelvon-webview-helper \
                 .clap/Brelvon.clap .clap/brelvon-webview-helper \
                 .lv2/Brelvon.lv2/libBrelvon.so .lv2/Brelvon.lv2/manifest.ttl .lv2/Brelvon.lv2/brelvon-webview-helper \
                 .local/bin/Brelvon; do
  if [ -f "$HOME/$installed" ]; then echo "ok   ~/$installed"; else echo "FAIL no ~/$installed"; status=1; fi
done

unset LV2_PATH
bundle=$(lv2info https://brelvon.studio/plugins/brelvon 2>/dev/null | sed -n 's/^\tBundle: *//p')
if [ "$bundle" = "file://$HOME/.lv2/Brelvon.lv2/" ]; then
  echo "ok   lv2info finds the plug-in in ~/.lv2"
else
  echo "FAIL lv2info finds the plug-in in '$bundle', not in ~/.lv2"; status=1
fi
exit $status
