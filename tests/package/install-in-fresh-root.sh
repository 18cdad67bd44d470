#!/usr/bin/env bash
# install-in-fresh-root.sh DEB VALIDATOR ROOT_CACHE WORK SCREENSHOT.png
# The package on a new Debian 12 machine: in a fresh minimal Debian 12 root
# (debootstrap's minbase, made once and kept as a tarball in ROOT_CACHE),
# `apt-get install ./DEB` pulls in only runtime packages; the installed
# standalone program starts for a new user with no network under an X server
# and shows the built-in studio; Steinberg's VST3 validator (the
# program VALIDATOR, built by the set-up) passes on /usr/lib/vst3/Brelvon.vst3;
# `apt-get remove` leaves none of the package's files or folders behind.
# Needs root (chroot, mounts) and Debian's archive; skipped without root.
# WORK holds the throw-away root while the test runs. Prints the time each step takes.
set -euo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
. "$support/studio-window.sh"
deb=$(realpath "$1") validator=$(realpath "$2") cache=$3 work=$4 screenshot=$5

# A normal user's test run skips it (ctest counts exit 77 as skipped).
[ "$(id -u)" = 0 ] || { echo "SKIP needs root (chroot and mounts)"; exit 77; }

# Mounts made here vanish with this process's mount namespace, also when the
# test is killed.
if [ -z "${BRELVON_IN_OWN_MOUNTS:-}" ]; then
  export BRELVON_IN_OWN_MOUNTS=1
  exec unshare --mount --propagation unchanged "$0" "$@"
fi
mkdir -p "$work"
# Nothing mounted here may reach the rest of the machine. In a chroot whose
# root is no mount point, the work folder first gets a private mount of its own.
if ! mount --make-rprivate / 2>/dev/null; then
  mount --bind "$work" "$work"
  mount --make-private "$work"
fi

suite=bookworm
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
base=$cache/debian-$suite-minbase.tar
started=$SECONDS
mark() { echo "--   $1 ($((SECONDS - started)) s so far)"; }
failures=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; failures=$((failures + 1)); }

# The base root, made once per cache.
mkdir -p "$cache"
exec 9>"$cache/debian-root.lock"; flock 9
if [ ! -s "$base" ]; then
  stage=$(mktemp -d "$work/base.XXXXXX")
  chmod 755 "$stage"
  debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
    "$suite" "$stage" "$mirror" > "$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log"; echo "FAIL debootstrap"; exit 1; }
  tar -C "$stage" -cf "$base.tmp" .
  mv "$base.tmp" "$base"
  rm -rf --one-file-system "$stage"
  mark "made the base root with debootstrap ($(du -h "$base" | cut -f1))"
fi
exec 9>&-

root=$(mktemp -d "$work/root.XXXXXX")
xvfb= atoms=
cleanup() {
  local pids=
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/root" 2>/dev/null)" in "$root"|"$root"/*) pids="$pids ${p#/proc/}" ;; esac
  done
  [ -z "$pids" ] || { kill -TERM $pids 2>/dev/null; sleep 1; kill -KILL $pids 2>/dev/null || true; }
  [ -z "$atoms" ] || kill "$atoms" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  for m in tmp/.X11-unix var/cache/apt/archives dev/shm dev/pts dev sys proc; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
chmod 755 "$root"   # as / is; mktemp made it the owner's only
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && cp "$f" "$root${f%/*}/"
done
# No service may start inside the root.
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# Downloaded packages stay in the cache for the next run.
mkdir -p "$cache/apt-archives/partial"
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
mark "unpacked a fresh root"

# Install as a user would, recommended packages included.
cp "$deb" "$root/tmp/"
# What of the package's paths the new machine has already (folders such as /usr/bin).
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^\.\?$' | sort > "$work/files.txt"
existed_before=$(while read -r path; do if [ -e "$root$path" ]; then echo "$path"; fi; done < "$work/files.txt")
in_root apt-get update -qq > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL apt-get update"; exit 1; }
in_root dpkg-query -W -f='${Package}\n' | sort > "$work/before.txt"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -o Dpkg::Options::=--force-unsafe-io "/tmp/$(basename "$deb")" > "$work/apt.log" 2>&1 \
  || { tail -n 30 "$work/apt.log"; echo "FAIL apt-get install ./$(basename "$deb")"; exit 1; }
in_root dpkg-query -W -f='${Package}\n' | sort > "$work/after.txt"
added=$(comm -13 "$work/before.txt" "$work/after.txt")
mark "installed: $(wc -l <<<"$added") packages, $(sed -n 's/^Need to get \(.*\) of archives.*/\1/p' "$work/apt.log") to download"
development=$(grep -E -- '-dev$|-dbg$|^(gcc|g\+\+|cpp|make|cmake)(-[0-9]+)?$' <<<"$added" || true)
[ -z "$development" ] && ok "apt-get install pulled in runtime packages only" \
  || bad "apt-get install pulled in packages for development: $(echo $development)"

# The installed program, as a new user with no network, under an X server
# of ours whose socket the root sees. The screen shows what it shows: within
# 15 s the built-in studio's offline notice, a wide band of its own amber
# (#f4dcaa) near the top, must be up. The program is started by its name, as
# its desktop entry and a terminal start it. The window is then closed as a
# window manager closes it, and the program must quit with its web view.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(cat "$work/display")
[ -n "$display" ] || { cat "$work/xvfb.log"; echo "FAIL Xvfb did not start"; exit 1; }
export DISPLAY=:$display
python3 "$support/close-window.py" --prepare > "$work/atoms" &
atoms=$!
for _ in $(seq 50); do grep -q ready "$work/atoms" && break; sleep 0.1; done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
in_root useradd -m newuser
unshare --net chroot --userspec=newuser:newuser "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/newuser \
  LANG=C.UTF-8 DISPLAY="$DISPLAY" brelvon > "$work/standalone.log" 2>&1 &
program=$!
mkdir -p "$(dirname "$screenshot")"
shown=no
for _ in $(seq 60); do
  sleep 0.25
  if studio_window_shown "$program" "$screenshot"; then shown=yes; break; fi
done
[ -n "$window" ] && ok "the installed standalone shows its window" || bad "the installed standalone shows no window"
[ $shown = yes ] && ok "it shows the built-in studio, offline, for a new user (screenshot: $screenshot)" \
  || { bad "within 15 s it does not show the built-in studio's offline notice (screenshot: $screenshot)"; tail -n 20 "$work/standalone.log"; }
# WebKit may sandbox its web process (bubblewrap), so the web view's
# processes are found as the program's descendants.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do echo "$child"; descendants "$child"; done
}
webview=$(descendants "$program")
[ -z "$window" ] || python3 "$support/close-window.py" "$window"
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  bad "the standalone did not quit when its window was closed"
  kill -KILL "$program" 2>/dev/null || true
fi
for _ in $(seq 50); do
  left=$(for p in $webview; do if kill -0 "$p" 2>/dev/null; then echo "$p"; fi; done)
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] && ok "it quits with its web view when its window is closed" || bad "web-view processes outlived it: $(echo $left)"
kill "$atoms" 2>/dev/null || true
mark "ran the standalone"

# Steinberg's validator on the installed module, from the root's own libraries.
cp "$validator" "$root/tmp/vst3-validator"
if in_root /tmp/vst3-validator /usr/lib/vst3/Brelvon.vst3 > "$work/validator.log" 2>&1; then
  ok "the VST3 validator passes on /usr/lib/vst3/Brelvon.vst3: $(grep -o '[0-9]* tests passed, [0-9]* tests failed' "$work/validator.log" | tail -n 1)"
else
  tail -n 30 "$work/validator.log"
  bad "the VST3 validator fails on /usr/lib/vst3/Brelvon.vst3"
fi
rm -f "$root/tmp/vst3-validator"
mark "validated the installed VST3"

in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y brelvon > "$work/apt.log" 2>&1 \
  || { tail -n 30 "$work/apt.log"; echo "FAIL apt-get remove brelvon"; exit 1; }
status=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' brelvon 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "un " ] && ok "apt-get remove leaves no trace in dpkg's records" \
  || bad "after apt-get remove dpkg still records brelvon as '$status'"
left=$(while read -r path; do
  [ -e "$root$path" ] || continue
  # A folder that was there before or that another package owns stays.
  grep -qxF "$path" <<<"$existed_before" && [ -d "$root$path" ] && continue
  in_root dpkg-query -S "$path" >/dev/null 2>&1 && [ -d "$root$path" ] && continue
  echo "$path"
done < "$work/files.txt")
[ -z "$left" ] && ok "apt-get remove leaves none of the package's $(wc -l < "$work/files.txt") paths behind" \
  || bad "apt-get remove left: $(echo $left)"
strays=$(cd "$root" && find tmp usr/lib/vst3 usr/lib/clap usr/lib/lv2 -mindepth 1 -maxdepth 1 \
  ! -name .X11-unix ! -name "$(basename "$deb")" 2>/dev/null || true)
[ -z "$strays" ] && ok "nothing of Brelvon's is left in /tmp or the plug-in folders" || bad "left: $(echo $strays)"
mark "removed the package"

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
