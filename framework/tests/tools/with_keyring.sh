#!/bin/sh
# Runs a command beside a fresh, unlocked keyring on the current (private) session bus.
set -eu
home=$(mktemp -d)
# The keyring daemon leaves with the session bus that dbus-run-session ends after us.
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/keyrings" && chmod 700 "$XDG_RUNTIME_DIR"
# A throwaway password: with an empty one the daemon asks a prompter, which needs a display.
eval "$(printf 'weft-test' | gnome-keyring-daemon --unlock --components=secrets)"
# The daemon claims its bus name a moment after answering; a call before that would start a second,
# locked one through bus activation.
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
export WEFT_KEYRING_RUNNING=1
"$@"
