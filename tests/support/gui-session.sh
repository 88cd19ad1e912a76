#!/usr/bin/env bash
# Runs a command inside its own virtual display and session bus, so tests of
# the real window never touch the user's desktop and leave no daemons behind.
#
#   tests/support/gui-session.sh COMMAND [ARGS]...
#
# The display server is ended and waited for before this script returns
# (xvfb-run only signals it), so no X server of a finished test lingers.
set -euo pipefail

dir=$(mktemp -d)
xvfb=
finish() {
  local status=$?
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
  exit "$status"
}
trap finish EXIT

# The server loads every cookie of its authority file whatever display it
# names, so one cookie can be written before the server picks its display.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$dir/auth"
xauth -q -f "$dir/auth" add :0 . "$cookie"
mkfifo "$dir/display"
# -displayfd: the server picks a free display itself and writes its number
# once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -auth "$dir/auth" 3>"$dir/display" &
xvfb=$!
read -r number <"$dir/display" || { echo "gui-session: the virtual display did not start" >&2; exit 1; }
xauth -q -f "$dir/auth" add ":$number" . "$cookie"
export DISPLAY=":$number" XAUTHORITY="$dir/auth"

dbus-run-session -- "$@"
