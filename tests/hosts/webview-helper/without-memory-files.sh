#!/usr/bin/env bash
# without-memory-files.sh HOST BUNDLE PAGE_FOLDER: runs HOST --alone (the
# bundle without the helper beside its module) in a PID namespace of its own
# where memory files may not run programs (vm.memfd_noexec=2, which a
# namespace may set for itself), so the module's copy of the helper is an
# unnamed file in the shared folder instead. Needs root and Linux 6.3 or
# later; skipped otherwise.
set -euo pipefail
if [ "$(id -u)" != 0 ] || [ ! -e /proc/sys/vm/memfd_noexec ]; then
  echo "skipped: needs root and a kernel with vm.memfd_noexec"
  exit 77
fi

# The shell stays the namespace's first process and reaps what is orphaned there.
exec unshare --pid --fork sh -c '
  echo 2 > /proc/sys/vm/memfd_noexec || exit 1
  if python3 -c "import os; os.memfd_create(\"probe\", os.MFD_CLOEXEC | 0x10)" 2>/dev/null; then
    echo "FAIL memory files may still run programs here"
    exit 1
  fi
  "$@"' sh "$1" --alone "$2" "$3"
