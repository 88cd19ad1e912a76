#!/usr/bin/env bash
# Runs the log access benchmark against a freshly started services emulator
# and stops the emulator afterwards, whatever happens.
#
#   bench/logs/run.sh CLIENT STATE_DIR PORT [CURL]
set -euo pipefail
client=${1:?benchmark client} state=${2:?emulator state directory} port=${3:?port} curl=${4:-curl}
fixture=$(cd "$(dirname "$0")/../.." && pwd)/tools/emulator/control.sh

"$fixture" start "$state" "$port"
trap '"$fixture" stop "$state" "$port"' EXIT
TALVO_EMULATOR_CONTROL="https://127.0.0.1:$port/__emulator" "$client" --rounds 5 --curl "$curl"
