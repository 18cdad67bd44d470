#!/usr/bin/env bash
# run-editor-e2e.sh PROGRAM [--hide-unversioned-libraries] [ARGS...]
# Runs the end-to-end program with "BRELVON_URL" at its own server on a free
# port (the address is read when the program loads, so it is set here), then
# checks that no web-view child process outlived it.
# --hide-unversioned-libraries: runs it in a private mount namespace where the
# unversioned library names that only the -dev packages install are gone, as on
# a user's machine with just the runtime packages.
set -euo pipefail
program=$1; shift
hide=no
args=()
for arg in "$@"; do
  case $arg in
    --hide-unversioned-libraries) hide=yes ;;
    *) args+=("$arg") ;;
  esac
done

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export BRELVON_URL=http://127.0.0.1:$port/app.html

status=0
if [ $hide = yes ]; then
  libdir=/usr/lib/x86_64-linux-gnu
  names="libwebkit2gtk-4.1.so libjavascriptcoregtk-4.1.so libsoup-3.0.so libgtk-3.so libglib-2.0.so"
  layer=$(mktemp -d)
  trap 'rm -rf "$layer"' EXIT
  mkdir "$layer/upper" "$layer/work"
  # The overlay's upper layer holds whiteouts: the names vanish, their
  # versioned siblings stay.
  for name in $names; do mknod "$layer/upper/$name" c 0 0; done
  unshare --mount --propagation unchanged sh -euc '
    libdir=$1 layer=$2 names=$3; shift 3
    # Nothing mounted here may reach the rest of the machine. In a chroot whose
    # root is no mount point, the folder first gets a private mount of its own.
    if ! mount --make-rprivate / 2>/dev/null; then
      mount --bind "$libdir" "$libdir"
      mount --make-private "$libdir"
    fi
    mount -t overlay overlay -o "lowerdir=$libdir,upperdir=$layer/upper,workdir=$layer/work" "$libdir"
    # What the dynamic loader finds now, asked the way the web view asks.
    for name in $names; do
      if python3 -c "import ctypes, sys; ctypes.CDLL(sys.argv[1])" "$name" 2>/dev/null; then
        echo "could not hide $name"; exit 1
      fi
      python3 -c "import ctypes, sys; ctypes.CDLL(sys.argv[1])" "$name.0"
    done
    echo "hidden: $names"
    exec "$@"' hide "$libdir" "$layer" "$names" "$program" --port "$port" ${args[@]+"${args[@]}"} || status=$?
else
  "$program" --port "$port" ${args[@]+"${args[@]}"} || status=$?
fi

pattern="$(printf '%s' "$program" | sed 's/[][\.*^$+?(){}|]/\\&/g') --juce-gtkwebkitfork-child"
for _ in $(seq 50); do
  pgrep -f -- "$pattern" >/dev/null || break
  sleep 0.1
done
if pgrep -a -f -- "$pattern"; then
  echo "FAIL a web-view child process outlived the program"
  pkill -f -- "$pattern" || true
  status=1
fi
exit $status
