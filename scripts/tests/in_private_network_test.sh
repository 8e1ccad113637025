#!/usr/bin/env bash
# scripts/in-private-network --hold-outside: the ports stay taken on the machine's network only while
# the command runs in a network of its own; where the machine refuses one, the command runs on the
# machine's network and finds the ports free for its own stand-ins. Each case checks from outside,
# while the command waits, and again once it has ended.
# On a machine that refuses network namespaces, the first case cannot run: it is skipped with the
# machine's reason (exit status 77), and the second still runs. That holds under CI as well: such a
# machine lacks nothing that setup could install, and the end-to-end phase runs there all the same,
# on the machine's own network (the second case).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A port nothing listens on, and a ports file that names it.
port=$(node -e "const s = require('net').createServer().listen(0, '127.0.0.1', () => { console.log(s.address().port); s.close() })")
echo "{\"only\": $port}" >"$work/ports.json"
# "held" when something accepts a connection on the port on this network, else "free".
probe() {
  node -e "require('net').connect($port, '127.0.0.1')
    .on('connect', () => { console.log('held'); process.exit(0) })
    .on('error', () => { console.log('free'); process.exit(0) })"
}

# A machine that refuses network namespaces: unshare fails.
mkdir "$work/refusing"
printf '#!/bin/sh\necho "unshare: Operation not permitted" >&2\nexit 1\n' >"$work/refusing/unshare"
chmod +x "$work/refusing/unshare"

# Runs the script over a command that says it has started and then waits to be let go, and checks
# the port meanwhile, the command's exit status and the port after it.
check() {
  local name=$1 path=$2 expected_during=$3
  local started="$work/$name.started" go="$work/$name.go"
  mkfifo "$started" "$go"
  PATH="$path" "$repo/scripts/in-private-network" --hold-outside "$work/ports.json" \
    bash -c 'echo started >"$0"; read -r _ <"$1"; exit 7' "$started" "$go" 2>"$work/$name.err" &
  local runner=$!
  local said=
  # Opened for reading and writing, so that neither end waits for a command that never came.
  if ! read -r -t 60 said <>"$started"; then
    fail "$name: the command never started: $(cat "$work/$name.err")"
    kill "$runner" 2>/dev/null || true
    return
  fi
  local during
  during=$(probe)
  [ "$during" = "$expected_during" ] || fail "$name: the port was $during while the command ran, not $expected_during"
  echo go 1<>"$go"
  local status=0
  wait "$runner" || status=$?
  [ "$status" = 7 ] || fail "$name: exit status $status, not the command's 7: $(cat "$work/$name.err")"
  local after
  after=$(probe)
  [ "$after" = free ] || fail "$name: the port was still $after after the command ended"
}

# Asked as the script asks: as root a network namespace alone, otherwise inside a user namespace.
if [ "$(id -u)" -eq 0 ]; then ns=(unshare --net); else ns=(unshare --user --map-root-user --net); fi
refused=
if "${ns[@]}" -- true 2>"$work/namespace.err"; then
  check private "$PATH" held
  grep -q "hold-ports: holding $port" "$work/private.err" || fail "private: the holder did not say it held $port"
else
  refused=$(tr '\n' ' ' <"$work/namespace.err")
  refused="${ns[*]}: ${refused:-failed without a word}"
fi
check refused "$work/refusing:$PATH" free
grep -q "refuses a private network namespace" "$work/refused.err" || fail "refused: no warning that it runs on the machine's network"
grep -q "hold-ports:" "$work/refused.err" && fail "refused: the holder ran: $(cat "$work/refused.err")"

((failures == 0)) || exit 1
if [ -n "$refused" ]; then
  echo "SKIP: this machine refuses a network namespace (${refused% }), so a command cannot be shown" \
    "to run in one; the run on the machine's own network passed"
  exit 77
fi
echo "in-private-network: the ports are held outside only while the command has a network of its own"
