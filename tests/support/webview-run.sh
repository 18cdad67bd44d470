# webview-run.sh: sourced by the scripts that run a program with a web view.
#   free_port                        a free TCP port on 127.0.0.1
#   mark_run                         marks this run's processes (see below)
#   run_hiding_libraries NAMES KEEP COMMAND...
#                                    runs COMMAND where the library NAMES are gone;
#                                    KEEP=yes also requires each NAME.0 to load
#   stop_group PID [SIGNAL]          signals the process group PID leads
#   webview_children_left PROGRAM WHAT
#                                    waits up to 5 s for PROGRAM's web-view children
#                                    of this run to end; fails and stops them if not

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The marker in the environment tells this run's processes from those of other
# runs of the same program, which ctest may run at the same time.
mark_run() {
  webview_run_marker="BRELVON_WEBVIEW_RUN=$$-$RANDOM"
  export "${webview_run_marker?}"
}

# A private mount namespace whose library folder has whiteouts for the names in
# an overlay's upper layer, as on a machine without the packages that install them.
run_hiding_libraries() {
  local names=$1 keep=$2; shift 2
  local libdir=/usr/lib/x86_64-linux-gnu layer name status=0
  layer=$(mktemp -d)
  mkdir "$layer/upper" "$layer/work"
  for name in $names; do mknod "$layer/upper/$name" c 0 0; done
  unshare --mount --propagation unchanged sh -euc '
    libdir=$1 layer=$2 names=$3 keep=$4; shift 4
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
      [ "$keep" = no ] || python3 -c "import ctypes, sys; ctypes.CDLL(sys.argv[1])" "$name.0"
    done
    echo "hidden:" $names
    exec "$@"' hide "$libdir" "$layer" "$names" "$keep" "$@" || status=$?
  rm -rf "$layer"
  return $status
}

stop_group() {
  kill "-${2:-TERM}" -- "-$1" 2>/dev/null || true
}

webview_children_of_this_run() {
  local pattern pid
  pattern="$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g') --juce-gtkwebkitfork-child"
  for pid in $(pgrep -f -- "$pattern"); do
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx -- "$webview_run_marker" && echo "$pid"
  done
  return 0
}

webview_children_left() {
  local program=$1 what=$2 left
  for _ in $(seq 50); do
    [ -z "$(webview_children_of_this_run "$program")" ] && break
    sleep 0.1
  done
  left=$(webview_children_of_this_run "$program")
  [ -z "$left" ] && return 0
  echo "FAIL a web-view child process outlived the $what:"
  ps -o pid,cmd -p $left || true
  kill $left 2>/dev/null || true
  return 1
}
