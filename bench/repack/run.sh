#!/usr/bin/env bash
# Runs the cache build benchmark against a freshly started services emulator
# and stops the emulator afterwards, whatever happens. Extra arguments go to
# the client (--rounds, --import-mib, --download-mib).
#
#   bench/repack/run.sh CLIENT STATE_DIR PORT CURL [ARGS...]
set -euo pipefail
client=${1:?benchmark client} state=${2:?emulator state directory} port=${3:?port} curl=${4:?curl}
shift 4
fixture=$(cd "$(dirname "$0")/../.." && pwd)/tools/emulator/control.sh

"$fixture" start "$state" "$port"
trap '"$fixture" stop "$state" "$port"' EXIT
"$client" --rounds 3 --curl "$curl" --emulator "https://127.0.0.1:$port/__emulator" "$@"
