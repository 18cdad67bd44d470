#!/usr/bin/env bash
# no-network.sh COMMAND...: runs COMMAND in a network namespace of its own
# whose only interface is loopback, brought up: nothing reaches beyond this
# machine and no name resolves through a DNS server, however the machine is
# connected. The X server stays reachable through its socket file. As root the
# namespace is made directly, otherwise inside a user namespace of its own.
set -eu
as_user=
[ "$(id -u)" = 0 ] || as_user=--map-root-user
exec unshare --net $as_user sh -ec 'ip link set lo up; shift; exec "$@"' no-network - "$@"
