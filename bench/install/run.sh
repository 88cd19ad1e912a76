#!/usr/bin/env bash
# Runs the install benchmark (runtime and client) against a freshly started services
# emulator and stops the emulator afterwards, whatever happens.
#
#   bench/install/run.sh CLIENT STATE_DIR PORT [CURL]
set -euo pipefail
client=${1:?benchmark client} state=${2:?emulator state directory} port=${3:?port} curl=${4:-curl}
fixture=$(cd "$(dirname "$0")/../.." && pwd)/tools/emulator/control.sh

"$fixture" start "$state" "$port"
trap '"$fixture" stop "$state" "$port"' EXIT
"$client" --rounds 5 --curl "$curl" --emulator "https://127.0.0.1:$port/__emulator"
