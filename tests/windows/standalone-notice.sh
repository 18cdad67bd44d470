#!/usr/bin/env bash
# standalone-notice.sh PROGRAM.exe SHOT: the Windows standalone program under
# Wine (inside the test's private X server): its window appears and shows the
# native notice of a build without a web view (the notice's card, in its own
# colour, across most of the window's width, in a screenshot saved to SHOT);
# closed with its close button, it quits with status 0 within the time limit.
set -euo pipefail
program=$1 shot=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
support=$here/../support
card=fbf5e8   # the notice's card: --card of web/palette.css
mkdir -p "$(dirname "$shot")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/wine-run.sh" "$program" > "$work/output" 2>&1 &
runner=$!

# The window is the program's own: Wine names it as JUCE titles it.
window= shown=
for _ in $(seq 1 120); do
  if ! kill -0 "$runner" 2>/dev/null; then
    cat "$work/output"; echo "standalone-notice: the program ended before showing its window"; exit 1
  fi
  [ -n "$window" ] || window=$(xdotool search --onlyvisible --name '^Brelvon$' 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot" 2>/dev/null; then
      # The card sits in the middle of the window: its band is looked for there.
      /usr/bin/convert "$shot" -gravity center -crop 100%x30%+0+0 +repage "$work/middle.png"
      read -r widest width < <(python3 "$support/colour-band.py" "$work/middle.png" "$card")
      if [ "$widest" -ge $(( width * 3 / 4 )) ]; then shown=yes; break; fi
    fi
  fi
  sleep 0.5
done
echo "screenshot: $shot"
if [ -z "$shown" ]; then
  kill "$runner" 2>/dev/null || true
  cat "$work/output"
  echo "standalone-notice: no window with the native notice within 60 s"
  exit 1
fi

# The title bar's close button (JUCE draws it), as a user presses it.
xdotool mousemove --sync $((X + WIDTH - 16)) $((Y + 14)) click 1
for _ in $(seq 1 60); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$runner" 2>/dev/null; then
  kill "$runner" 2>/dev/null || true
  echo "standalone-notice: still running 30 s after its window was closed"
  exit 1
fi
status=0
wait "$runner" || status=$?
[ "$status" = 0 ] || { cat "$work/output"; echo "standalone-notice: it quit with status $status"; exit 1; }

# The program's settings and the editor's size lie in one folder, the user's
# roaming application data's Brelvon.
data=$(find "$HOME/wine/drive_c/users" -path '*/AppData/Roaming/Brelvon' -type d | head -n 1)
for file in Brelvon.settings window-size.txt; do
  [ -f "$data/$file" ] || { echo "standalone-notice: no $file in the roaming Brelvon folder (${data:-not found})"; exit 1; }
done
echo "standalone-notice: the notice was shown, the program quit cleanly and kept its settings in $data"
