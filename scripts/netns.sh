# shellcheck shell=bash
# Sourced by scripts/test.sh and scripts/fuzz.sh: runs tests, benchmarks and
# fuzz targets in a network namespace of their own, with only loopback up, so
# they can reach nothing but themselves and no program outside holds their
# addresses.
#   netns_probe      sets NETNS_FLAGS to the unshare flags that work here: -n
#                    as root, -rn with unprivileged user namespaces, empty
#                    where neither does (or when already inside one).
#   netns_describe   prints one line saying where the tests run.
#   netns_run CMD... runs CMD (a program, not a shell function) inside the
#                    namespace with BRISOLT_NET_ISOLATED=1, or as is.

netns_probe() {
  NETNS_FLAGS=""
  NETNS_WHY=""
  if [ "${BRISOLT_NET_ISOLATED:-}" = 1 ]; then
    NETNS_WHY="already inside a network namespace of its own"
    return 0
  fi
  if ! command -v unshare >/dev/null 2>&1 || ! command -v ip >/dev/null 2>&1; then
    NETNS_WHY="unshare or ip is missing"
    return 0
  fi
  local flags
  for flags in -n -rn; do
    if unshare "$flags" sh -c 'ip link set lo up' >/dev/null 2>&1; then
      NETNS_FLAGS=$flags
      return 0
    fi
  done
  NETNS_WHY="this machine allows no new network namespace (neither root nor user namespaces)"
}

netns_describe() {
  if [ -n "$NETNS_FLAGS" ]; then
    echo "=== network: tests, benchmarks and fuzz targets run in a network namespace of their own, loopback only (unshare $NETNS_FLAGS) ==="
  else
    echo "=== network: not isolated ($NETNS_WHY); tests use the host's loopback addresses ==="
  fi
}

netns_run() {
  if [ -n "$NETNS_FLAGS" ]; then
    BRISOLT_NET_ISOLATED=1 unshare "$NETNS_FLAGS" sh -c 'ip link set lo up && exec "$@"' netns "$@"
  else
    "$@"
  fi
}
