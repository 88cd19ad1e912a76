#!/usr/bin/env bash
# Runs a command inside its own session bus with an unlocked GNOME keyring
# (secrets component only), so the real Secret Service can be tested without
# touching the user's keyring.
#
#   tests/support/keyring-session.sh COMMAND [ARGS]...
set -euo pipefail
if [[ -z ${TALVO_IN_KEYRING_SESSION:-} ]]; then
  export TALVO_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
export HOME=$keyring_home XDG_DATA_HOME=$keyring_home/.local/share
eval "$(printf 'talvo-test' | gnome-keyring-daemon --unlock --components=secrets)"
export TALVO_KEYRING_TEST=1
"$@"
