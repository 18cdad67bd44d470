#!/usr/bin/env bash
# description-writer.sh HELPER BUNDLE: runs JUCE's build step that writes the
# bundle's Turtle files (HELPER, juce_lv2_helper) again on a copy of the
# plug-in, with a display and a fresh HOME, as on a developer's desktop: it
# must write the same files, and must not create an editor, which would open a
# web view, start downloads and write the window-size file into that HOME. Nor
# may it touch the system's MIDI, though that HOME remembers a keyboard port:
# it would open the port, and here, with no ALSA sequencer, libasound prints an
# error line into the build's output.
set -euo pipefail
helper=$1 bundle=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "FAIL needs a display (the test runs under Xvfb)"; exit 1; }

mkdir -p "$work/Brelvon.lv2" "$work/home/.config/Brelvon"
cp "$bundle/libBrelvon.so" "$work/Brelvon.lv2/"
printf 'Digital Piano' > "$work/home/.config/Brelvon/direct-output.txt"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config "$helper" "$work/Brelvon.lv2/libBrelvon.so" > "$work/helper.log" 2>&1 \
  || { cat "$work/helper.log"; echo "FAIL the description writer failed"; exit 1; }

status=0
for ttl in manifest.ttl dsp.ttl ui.ttl; do
  if cmp -s "$bundle/$ttl" "$work/Brelvon.lv2/$ttl"; then
    echo "ok   $ttl is written the same again"
  else
    echo "FAIL $ttl differs from the built bundle's"; status=1
  fi
done
if [ -s "$work/helper.log" ]; then
  echo "FAIL the description writer printed:"; cat "$work/helper.log"; status=1
else
  echo "ok   the description writer printed nothing (no MIDI was opened)"
fi
if [ -e "$work/home/.config/Brelvon/window-size.txt" ]; then
  echo "FAIL an editor was created while writing the description (it wrote window-size.txt)"; status=1
else
  echo "ok   no editor was created while writing the description"
fi
exit $status
