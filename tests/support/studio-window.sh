# studio-window.sh: sourced by the scripts that look at a standalone program's
# window from outside (the program cannot be asked about its page).
#   studio_window_shown PROGRAM SHOT
#       one look at the screen: finds PROGRAM's own window once (not the one
#       of its web-view process, the same program with a window of the same
#       name) into $window, saves it to SHOT and succeeds when the built-in
#       studio's offline notice, a band of its own amber (#f4dcaa) near the
#       top, spans most of the window's width. Leaves X, Y, WIDTH and HEIGHT
#       of the window set.

studio_window_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
window=

studio_window_shown() {
  local program=$1 shot=$2 candidate widest width
  if [ -z "$window" ]; then
    for candidate in $(xdotool search --onlyvisible --name '^Brelvon$' 2>/dev/null || true); do
      [ "$(xdotool getwindowpid "$candidate" 2>/dev/null)" = "$program" ] && window=$candidate
    done
  fi
  [ -n "$window" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot" 2>/dev/null || return 1
  read -r widest width < <(python3 "$studio_window_support/colour-band.py" "$shot" f4dcaa)
  [ "$widest" -ge $(( width * 3 / 4 )) ]
}
