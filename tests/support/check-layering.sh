#!/usr/bin/env bash
# Fails when an arrow points up into the composition root: the subsystems (and
# app/config/, the foundation they share) may include from app/ only what lies
# in app/config/. Only app/ itself and the programs above it (tools/, tests/)
# may include the App object and its neighbours.
set -euo pipefail
cd "$(dirname "$0")/../.."
dirs=()
for dir in base shell service identity install session support studio desktop app/config; do
  [[ -d $dir ]] && dirs+=("$dir")
done
found=$(grep -rnE --include='*.h' --include='*.cpp' '#include "app/' "${dirs[@]}" | grep -v '#include "app/config/' || true)
if [[ -n $found ]]; then
  echo "these includes reach up into app/ (only app/config/ is shared below it):" >&2
  echo "$found" >&2
  exit 1
fi
