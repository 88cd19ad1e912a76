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
# The daemon answers before its Secret Service owns its bus name. A lookup
# in that gap has the bus start a second, locked daemon, whose prompt fails
# without a display; so wait (up to 10 s) until the name has its owner.
owned() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q true
}
for _ in $(seq 100); do
  owned && break
  sleep 0.1
done
owned || { echo "keyring-session: the Secret Service did not start" >&2; exit 1; }
export TALVO_KEYRING_TEST=1
"$@"
