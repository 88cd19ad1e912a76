#!/usr/bin/env bash
# Runs the Play benchmark against a freshly started services emulator and
# stops the emulator afterwards, whatever happens.
#
#   bench/play/run.sh CLIENT STATE_DIR PORT
set -euo pipefail
client=${1:?benchmark client} state=${2:?emulator state directory} port=${3:?port}
fixture=$(cd "$(dirname "$0")/../.." && pwd)/tools/emulator/control.sh

"$fixture" start "$state" "$port"
trap '"$fixture" stop "$state" "$port"' EXIT
TALVO_EMULATOR_CONTROL="https://127.0.0.1:$port/__emulator" "$client" --rounds 5 --client-mb 64
