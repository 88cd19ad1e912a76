#!/usr/bin/env bash
# Starts the services emulator in the background and waits until it answers,
# or stops it. Used by the run script and by the tests' emulator fixture.
#
#   tools/emulator/control.sh start|stop STATE_DIR PORT
set -euo pipefail
action=${1:?start or stop} state=${2:?state directory} port=${3:?port}
repo=$(cd "$(dirname "$0")/../.." && pwd)
# The emulator runs its helpers (openssl, zip) in other directories.
state=$(realpath -m "$state")
pidfile=$state/emulator.pid
log=$state/emulator.log

stop() {
  if [[ -f $pidfile ]]; then
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  fi
}

# What the emulator said while it ran (stalls, failed routes) goes with the test
# artefacts, and a stall is repeated here, where CTest's output shows it.
keep_log() {
  [[ -f $log ]] || return 0
  grep -h "event loop was blocked" "$log" >&2 || true
  if [[ -n ${TALVO_ARTIFACTS_DIR:-} ]]; then
    mkdir -p "$TALVO_ARTIFACTS_DIR"
    cp "$log" "$TALVO_ARTIFACTS_DIR/emulator-$port.log"
  fi
}

case $action in
  start)
    mkdir -p "$state"
    stop
    node "$repo/tools/emulator/server.mjs" --port "$port" --state-dir "$state" >"$log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 200); do
      if grep -q "emulator: listening on" "$log"; then exit 0; fi
      if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then break; fi
      sleep 0.1
    done
    echo "the services emulator did not start on port $port:" >&2
    cat "$log" >&2
    stop
    exit 1
    ;;
  stop) keep_log; stop ;;
  *) echo "usage: $0 start|stop STATE_DIR PORT" >&2; exit 2 ;;
esac
