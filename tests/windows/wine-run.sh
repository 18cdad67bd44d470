#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe ARGS...: runs a Windows program under Debian's wine64
# with a Wine prefix of its own in $HOME/wine (the test's HOME, inside the
# build folder), made on first use. Exits with the program's status once it
# and every Wine process of the prefix have ended. Wine's own messages are
# kept out of the output; the program's are shown.
#
# Settings for the tests only: no Mono or Gecko (the prefix would offer to
# download them), and JUCE's software renderer (JUCE_WINDOWS_RENDERER, from
# setup/juce-patches/mingw/04): Wine 8 has no composition swap chains, so a
# Direct2D window stays black. The fonts are the system's, which Wine finds
# through fontconfig (ttf-bitstream-vera gives JUCE's default sans-serif).
set -euo pipefail
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run: no $wine (Debian's wine64 package)" >&2; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$HOME/wine} WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" JUCE_WINDOWS_RENDERER=software
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1 || { echo "wine-run: wineboot failed in $WINEPREFIX" >&2; exit 1; }
  /usr/lib/wine/wineserver -w
fi

status=0
"$wine" "$@" || status=$?
/usr/lib/wine/wineserver -w
exit "$status"
