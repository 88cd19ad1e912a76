#!/usr/bin/env bash
# Runs the support benchmark against a freshly started services emulator and
# stops the emulator afterwards, whatever happens.
#
#   bench/support/run.sh CLIENT STATE_DIR PORT
set -euo pipefail
client=${1:?benchmark client} state=${2:?emulator state directory} port=${3:?port}
fixture=$(cd "$(dirname "$0")/../.." && pwd)/tools/emulator/control.sh

"$fixture" start "$state" "$port"
trap '"$fixture" stop "$state" "$port"' EXIT
"$client" --rounds 3
