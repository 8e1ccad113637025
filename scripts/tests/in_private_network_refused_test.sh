#!/usr/bin/env bash
# in_private_network_test.sh on a machine that refuses network namespaces: it skips the case that
# needs one with the machine's reason, rather than failing, and still checks the run on the
# machine's own network. The refusal is the kernel's own: the test runs in a user namespace that may
# hold no network namespace. Where the machine makes no user namespace either, it refuses network
# namespaces as it stands, or (root without user namespaces) nothing here can refuse them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT

status=0
if unshare --user --map-root-user true 2>/dev/null; then
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --user --map-root-user bash -c 'echo 0 >/proc/sys/user/max_net_namespaces && exec bash "$0"' \
    "$here/in_private_network_test.sh" >"$out" 2>&1 || status=$?
else
  bash "$here/in_private_network_test.sh" >"$out" 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    echo "SKIP: this machine makes network namespaces and no user namespace to refuse them in"
    exit 77
  fi
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
[ "$status" = 77 ] || fail "exit status $status, not the skip's 77"
grep -q "^SKIP: this machine refuses a network namespace (unshare .*: .*[a-z]" "$out" || fail "no skip that gives the machine's reason"
grep -q "FAIL" "$out" && fail "a case failed"
if ((failures)); then
  echo "--- what the test said:" >&2
  cat "$out" >&2
  exit 1
fi
echo "in-private-network test: skipped with the reason where network namespaces are refused: $(grep '^SKIP' "$out")"
