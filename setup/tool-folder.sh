# tool-folder.sh: sourced by the tool steps (tools/*.sh) that make a folder of the cache
# from a Debian source package's tarball (clap-headers.sh, midnam-dtd.sh). A
# folder counts as made when its .brelvon-ready holds the tarball's checksum;
# it is made beside its place and moved in whole, so a failed step leaves no
# half-made folder.

# tool_folder_ready CACHE NAME DEST CHECKSUM FILE: takes NAME's install lock
# (one install at a time per cache), then is true when DEST was made from the
# tarball of CHECKSUM and holds FILE.
tool_folder_ready() {
  mkdir -p "$1/tools"
  exec 9>"$1/tools/$2.lock"
  flock 9
  [ "$(cat "$3/.brelvon-ready" 2>/dev/null)" = "$4" ] && [ -f "$3/$5" ]
}

# start_tool_folder DEST: prints an empty folder beside DEST to make it in.
start_tool_folder() {
  rm -rf "$1.tmp"
  mkdir -p "$1.tmp"
  printf '%s\n' "$1.tmp"
}

# finish_tool_folder WORK DEST CHECKSUM: WORK, marked as made, takes DEST's place.
finish_tool_folder() {
  echo "$3" > "$1/.brelvon-ready"
  rm -rf "$2"
  mv "$1" "$2"
}
