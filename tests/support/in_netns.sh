#!/bin/sh
# Runs its arguments inside a private network namespace with only the loopback up, so a test
# server can take port 21 on 127.0.0.1 and nothing reaches the real network. Needs the right
# to create a network namespace (root, as in CI).
set -eu

if [ $# -eq 0 ]; then
  echo "usage: in_netns.sh command [argument...]" >&2
  exit 2
fi
if ! unshare -n true 2>/dev/null; then
  echo "in_netns.sh: cannot create a private network namespace (unshare -n is not permitted" \
    "for $(id -un)); run the FTP tests as root" >&2
  exit 1
fi
# No proxy outside the namespace can be reached from inside it: the machine's proxy variables
# are dropped, and a test that wants a proxy starts one and names it itself.
exec env -u ftp_proxy -u FTP_PROXY -u all_proxy -u ALL_PROXY -u no_proxy -u NO_PROXY \
  unshare -n sh -c 'ip link set lo up && exec "$@"' in_netns.sh "$@"
