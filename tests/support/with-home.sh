#!/usr/bin/env bash
# with-home.sh HOME [--xvfb] COMMAND...: runs COMMAND with a fresh, empty HOME of
# its own (and optionally inside a private X server), so tests never touch the
# real user's files.
set -eu
home=$1; shift
rm -rf "$home"; mkdir -p "$home/.config"
export HOME=$home XDG_CONFIG_HOME=$home/.config BRELVON_TEST_HOME=$home
unset BRELVON_URL BRELVON_SERVICE
if [ "${1:-}" = --xvfb ]; then
  shift
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
fi
exec "$@"
