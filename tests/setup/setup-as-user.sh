#!/usr/bin/env bash
# setup-as-user.sh: the entry script run by a user who is not root stops with
# a message that names its step before it needs root: missing Debian packages
# give the apt-get line to run, and a cache folder it cannot write, another
# user's, one others may write to or one whose lock is a link is named.
# Run as root, the script takes the "nobody" user's identity for this;
# dpkg-query and npm are stand-ins that say what is installed, so nothing is
# downloaded or built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
entry=$here/../../brelvon
failures=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/bin" "$work/home" "$work/locked" "$work/locked-cache" "$work/shared-cache" "$work/linked-cache" "$work/foreign-cache"
# dpkg-query reports every package installed except those in $work/missing.
cat > "$work/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
for name; do :; done
grep -qx "$name" "$(dirname "$0")/../missing" 2>/dev/null && exit 1
printf 'install ok installed'
STANDIN
printf '#!/bin/sh\n' > "$work/bin/npm"
chmod 755 "$work/bin/dpkg-query" "$work/bin/npm"

# Cache folders of the user's own: one with a lock it cannot write, one others
# may write to, one whose lock is a link to a file elsewhere.
touch "$work/locked-cache/juce.lock" "$work/elsewhere"
ln -s "$work/elsewhere" "$work/linked-cache/juce.lock"
if [ "$(id -u)" = 0 ]; then
  chown 65534:65534 "$work/home" "$work/locked-cache" "$work/locked-cache/juce.lock" "$work/shared-cache" "$work/linked-cache"
  chown -h 65534:65534 "$work/linked-cache/juce.lock"
  as_user() { setpriv --reuid 65534 --regid 65534 --clear-groups "$@"; }
  foreign=$work/foreign-cache
else
  as_user() { "$@"; }
  foreign=/
fi
# Folders the user cannot write in (root's own ones, or made read-only).
chmod 555 "$work/locked"
chmod 444 "$work/locked-cache/juce.lock"
chmod 1777 "$work/shared-cache"

# check WHAT MISSING_PACKAGES EXPECTED_LINE... -- ENVIRONMENT...
check() {
  local what=$1 missing=$2; shift 2
  local expected=()
  while [ "$1" != -- ]; do expected+=("$1"); shift; done
  shift
  printf '%s\n' $missing > "$work/missing"
  local status=0
  as_user env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" BRELVON_BUILD_DIR="$work/build" "$@" \
    "$entry" build >"$work/out" 2>&1 || status=$?
  local ok=yes line
  [ $status = 1 ] || ok=no
  for line in "${expected[@]}"; do grep -qxF -- "$line" "$work/out" || ok=no; done
  if [ $ok = yes ]; then
    echo "ok   $what"
  else
    echo "FAIL $what (exit status $status); expected the lines:"
    printf '       %s\n' "${expected[@]}"
    echo "     got:"
    sed 's/^/       /' "$work/out"
    failures=$((failures + 1))
  fi
}

check "missing packages: the exact apt-get line, then the failed step" "xdotool imagemagick" \
  "  sudo apt-get install --no-install-recommends xdotool imagemagick" \
  'brelvon: step "install Debian packages" failed: missing Debian packages: xdotool imagemagick' --

check "the cache folder defaults to \$XDG_CACHE_HOME/brelvon; one that cannot be made names its step" "" \
  "brelvon: step \"fetch JUCE 8.0.6+ds-2\" failed: cannot create the cache folder $work/locked/brelvon (BRELVON_CACHE names another)" \
  -- XDG_CACHE_HOME="$work/locked"

check "without XDG_CACHE_HOME it is ~/.cache/brelvon" "" \
  "brelvon: step \"fetch JUCE 8.0.6+ds-2\" failed: cannot create the cache folder $work/locked/.cache/brelvon (BRELVON_CACHE names another)" \
  -- HOME="$work/locked"

check "a cache whose lock cannot be written names its step" "" \
  "brelvon: step \"fetch JUCE 8.0.6+ds-2\" failed: cannot write $work/locked-cache/juce.lock (BRELVON_CACHE names another cache folder)" \
  -- BRELVON_CACHE="$work/locked-cache"

check "another user's cache folder is refused" "" \
  "brelvon: step \"fetch JUCE 8.0.6+ds-2\" failed: the cache folder $foreign is not yours alone: another user owns it or may write to it (BRELVON_CACHE names another)" \
  -- BRELVON_CACHE="$foreign"

check "a cache folder others may write to is refused" "" \
  "brelvon: step \"fetch JUCE 8.0.6+ds-2\" failed: the cache folder $work/shared-cache is not yours alone: another user owns it or may write to it (BRELVON_CACHE names another)" \
  -- BRELVON_CACHE="$work/shared-cache"

check "a lock file that is a link is not followed" "" \
  "brelvon: step \"fetch JUCE 8.0.6+ds-2\" failed: $work/linked-cache/juce.lock is a link or not yours (BRELVON_CACHE names another cache folder)" \
  -- BRELVON_CACHE="$work/linked-cache"

[ $failures = 0 ] && echo PASS || echo "FAIL ($failures failed)"
exit $((failures > 0))
