# The scratch space of an upload benchmark, sourced once it runs in its network namespace:
# `work`, a fresh folder on /dev/shm (named after $1), removed at exit with the server whose
# pid is in `server` (stop_server ends it earlier), and a private HOME in it, so that no rc
# file, history or transfer log of the user's plays a part.
work=$(mktemp -d "/dev/shm/quillark-$1.XXXXXX")
server=
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
  fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home
mkdir -p "$HOME"
