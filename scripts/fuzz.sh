#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while.
# Usage: scripts/fuzz.sh <build-dir> [seconds-per-target]
set -euo pipefail
BUILD=${1:?build dir}
SECS=${2:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for f in "$BUILD"/bin/fuzz_*; do
  name=$(basename "$f")
  corpus="$ROOT/tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  # A temporary folder of the target's own: whatever a run leaves in it is a fault.
  tmp=$(mktemp -d)
  echo "--- $name (${SECS}s)"
  args=("$work")
  [ -d "$corpus" ] && args+=("$corpus")
  TMPDIR="$tmp" "$f" -max_total_time="$SECS" -print_final_stats=0 "${args[@]}" >"$work.log" 2>&1 ||
    { tail -50 "$work.log"; rm -rf "$tmp"; exit 1; }
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "$name left files in the temporary folder:"
    ls -A "$tmp"
    rm -rf "$tmp" "$work" "$work.log"
    exit 1
  fi
  rm -rf "$tmp" "$work" "$work.log"
done
