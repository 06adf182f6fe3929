#!/usr/bin/env bash
# Tries the scope application without an instrument: installs what is
# missing, builds Brisolt and the fake instrument, starts the fake on a
# loopback address and Brisolt already connected to it. The fake stops
# when Brisolt closes.
#
# Usage: scripts/try-with-fake.sh [fake instrument options]
#   e.g. scripts/try-with-fake.sh --ch2 square,5e3,1 --noise 0.02
# (the signal options of build/bin/brisolt-fake-instrument --help; the
# address and port are this script's). BRISOLT_TRY_ADDRESS picks another
# loopback address than 127.0.0.2.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

ADDRESS=${BRISOLT_TRY_ADDRESS:-127.0.0.2}
if ! [[ $ADDRESS =~ ^127\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$ ]]; then
  echo "try-with-fake: BRISOLT_TRY_ADDRESS must be a loopback address (127.x.y.z)" >&2
  exit 2
fi
PORT=5025

"$ROOT/scripts/setup-deps.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja >/dev/null
cmake --build "$ROOT/build" -j "$(nproc)" --target Brisolt brisolt-fake-instrument

LOG=$(mktemp -t brisolt-fake.XXXXXX.log)
"$ROOT/build/bin/brisolt-fake-instrument" "$@" --address "$ADDRESS" --port "$PORT" >"$LOG" 2>&1 &
FAKE=$!
stop_fake() {
  kill "$FAKE" 2>/dev/null || true
  wait "$FAKE" 2>/dev/null || true
}
trap stop_fake EXIT

for _ in $(seq 50); do
  grep -q "LAN: listening" "$LOG" && break
  kill -0 "$FAKE" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "LAN: listening" "$LOG"; then
  cat "$LOG" >&2
  echo "try-with-fake: the fake instrument did not start on $ADDRESS:$PORT" >&2
  exit 1
fi
echo "try-with-fake: the fake instrument listens on $ADDRESS:$PORT; what it receives: $LOG"

# Discovery is shown one USB instrument, which stands for the fake's
# socket, and nothing else: Brisolt connects to it at start.
status=0
BRISOLT_VISA_RESOURCES="USB0::4617::1::FAKE0001::INSTR=TCPIP0::$ADDRESS::$PORT::SOCKET" \
  BRISOLT_VISA_ONLY_LISTED=1 "$ROOT/build/bin/Brisolt" || status=$?
exit $status
