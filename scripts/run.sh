#!/usr/bin/env bash
# Installs what is missing, builds the scope application (and the fake
# instrument of the README's walk-through) and starts the application.
# Only these two programs are built: the tests and benchmarks wait for
# scripts/test.sh. Arguments are passed on to the application.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
"$ROOT/scripts/setup-deps.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja >/dev/null
cmake --build "$ROOT/build" -j "$(nproc)" --target Brisolt brisolt-fake-instrument
exec "$ROOT/build/bin/Brisolt" "$@"
