#!/usr/bin/env bash
# run-fallback-test.sh PROGRAM --mode MODE [ARGS...]
# Runs the fallback test program with "BRELVON_URL" at its own server on a free
# port, then checks that no web-view child process outlived it.
# --mode libraries-missing runs it in a private mount namespace where the
# WebKitGTK libraries are gone under every name the web view tries, versioned
# or not, as on a machine without the runtime package.
set -euo pipefail
program=$1; shift
args=("$@")
mode=
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[i]}" = --mode ] && mode=${args[i+1]}
done

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export BRELVON_URL=http://127.0.0.1:$port/loaded.html
# Marks this run's processes, so that the check at the end tells them from
# those of other runs of the same program.
marker="BRELVON_FALLBACK_RUN=$$-$RANDOM"
export "${marker?}"

status=0
if [ "$mode" = libraries-missing ]; then
  libdir=/usr/lib/x86_64-linux-gnu
  names="libwebkit2gtk-4.1.so libwebkit2gtk-4.1.so.0 libjavascriptcoregtk-4.1.so libjavascriptcoregtk-4.1.so.0
         libsoup-3.0.so libsoup-3.0.so.0 libwebkit2gtk-4.0.so libwebkit2gtk-4.0.so.37
         libjavascriptcoregtk-4.0.so libjavascriptcoregtk-4.0.so.18 libsoup-2.4.so libsoup-2.4.so.1"
  layer=$(mktemp -d)
  trap 'rm -rf "$layer"' EXIT
  mkdir "$layer/upper" "$layer/work"
  # The overlay's upper layer holds whiteouts: the names vanish.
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
    for name in $names; do
      if python3 -c "import ctypes, sys; ctypes.CDLL(sys.argv[1])" "$name" 2>/dev/null; then
        echo "could not hide $name"; exit 1
      fi
    done
    echo "hidden:" $names
    exec "$@"' hide "$libdir" "$layer" "$names" "$program" --port "$port" "${args[@]}" || status=$?
else
  "$program" --port "$port" "${args[@]}" || status=$?
fi
echo "exit status $status"

pattern="$(printf '%s' "$program" | sed 's/[][\.*^$+?(){}|]/\\&/g') --juce-gtkwebkitfork-child"
ours() {
  for pid in $(pgrep -f -- "$pattern"); do
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx -- "$marker" && echo "$pid"
  done
  return 0
}
for _ in $(seq 50); do
  [ -z "$(ours)" ] && break
  sleep 0.1
done
left=$(ours)
if [ -n "$left" ]; then
  echo "FAIL a web-view child process outlived the program:"
  ps -o pid,cmd -p $left || true
  kill $left 2>/dev/null || true
  status=1
fi
exit $status
