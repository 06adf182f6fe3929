#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the scope application.
# Arguments are passed on to the application.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
"$ROOT/scripts/setup-deps.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja >/dev/null
cmake --build "$ROOT/build" -j "$(nproc)"
APP="$ROOT/build/bin/Brisolt"
if [ ! -x "$APP" ]; then
  echo "Everything is built; the scope application (Brisolt) is not built yet."
  exit 0
fi
exec "$APP" "$@"
