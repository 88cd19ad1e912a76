#!/usr/bin/env bash
# Runs a command inside its own virtual display and session bus, so tests of
# the real window never touch the user's desktop and leave no daemons behind.
#
#   tests/support/gui-session.sh COMMAND [ARGS]...
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$@"
