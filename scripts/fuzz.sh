#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, JOBS targets at a time
# (default: the number of cores; each run uses one core).
# The targets run in a network namespace of their own, loopback only, where
# the machine allows one (scripts/netns.sh).
# Usage: scripts/fuzz.sh <build-dir> [seconds-per-target]
set -euo pipefail
BUILD=${1:?build dir}
SECS=${2:-60}
JOBS=${JOBS:-$(nproc)}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/netns.sh
. "$ROOT/scripts/netns.sh"
netns_probe
if [ -n "$NETNS_FLAGS" ]; then
  netns_describe
  BUILD=$(cd "$BUILD" && pwd)
  BRISOLT_NET_ISOLATED=1 exec unshare "$NETNS_FLAGS" sh -c 'ip link set lo up && exec "$@"' netns \
    "$ROOT/scripts/fuzz.sh" "$BUILD" "$SECS"
fi
shopt -s nullglob

# run_one TARGET: one target's run; prints its report, fails on a finding or
# when the run leaves something in its temporary folder.
run_one() {
  local f=$1 name corpus work tmp status=0
  name=$(basename "$f")
  corpus="$ROOT/tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  # A temporary folder of the target's own: whatever a run leaves in it is a fault.
  tmp=$(mktemp -d)
  local args=("$work")
  [ -d "$corpus" ] && args+=("$corpus")
  if ! TMPDIR="$tmp" "$f" -max_total_time="$SECS" -print_final_stats=0 "${args[@]}" >"$work.log" 2>&1; then
    echo "--- $name (${SECS}s): failed"
    tail -50 "$work.log"
    status=1
  elif [ -n "$(ls -A "$tmp")" ]; then
    echo "--- $name (${SECS}s): left files in the temporary folder:"
    ls -A "$tmp"
    status=1
  else
    echo "--- $name (${SECS}s): passed"
  fi
  rm -rf "$tmp" "$work" "$work.log"
  return $status
}

failed=0
running=0
for f in "$BUILD"/bin/fuzz_*; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$f" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
