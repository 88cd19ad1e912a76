#!/usr/bin/env bash
# Fails when a subsystem includes the composition root: only app/ and the
# programs above it (tools/, tests/) may include "app/app.h".
set -euo pipefail
cd "$(dirname "$0")/../.."
found=$(grep -rln --include='*.h' --include='*.cpp' '#include "app/app.h"' base shell service identity install session desktop || true)
if [[ -n $found ]]; then
  echo "these files include app/app.h:" >&2
  echo "$found" >&2
  exit 1
fi
