#!/usr/bin/env bash
# link-beside-the-module.sh HOST MODULE HELPER_NAME: Brelvon.clap copied on its own into a
# shared folder (sticky and world-writable, as /tmp is), where another user has
# put a link by the name of the web view's helper to a program of root's. The
# module must not follow it: its editor's web view comes up through the
# module's own copy of the helper, which HOST's ClapGui test shows by the page
# it asks for. (Where fs.protected_symlinks is 1 the kernel itself refuses to
# follow such a link.) Needs root to make the link another user's; a normal
# user's run skips it.
set -euo pipefail
host=$1 module=$2 helper=$3
if [ "$(id -u)" != 0 ]; then
  echo "skipped: making another user's link needs root"
  exit 77
fi

shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
chmod 1777 "$shared"
cp "$module" "$shared/Brelvon.clap"
ln -s /usr/bin/true "$shared/$helper"
chown -h 65534:65534 "$shared/$helper"

"$host" --gtest_filter=ClapGui.JucesMessageLoopRunsOnTheHostsTimersAndDescriptors "$shared/Brelvon.clap"
