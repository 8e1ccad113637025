#!/usr/bin/env bash
# WebKitWebDriver starts the app under test through this script, so that the test can tell how the app
# ended. It runs $KORTH_E2E_APP with the driver's arguments and passes on the signals that end it; when
# the app ends it writes to $KORTH_E2E_END_REPORT how (its exit code or signal), the last lines of its
# standard error and, where the kernel wrote a core file beside it and gdb is installed, the crashing
# thread's backtrace. The window's pid stays the app's own, so tests that look it up are unaffected.
set -u
app=$KORTH_E2E_APP
report=$KORTH_E2E_END_REPORT
errors="$report.stderr"
ulimit -c unlimited 2>/dev/null || true

# The copy of standard error is this script's child, not the app's: tests count the app's children.
exec 3> >(tee "$errors" >&2)
"$app" "$@" 2>&3 3>&- &
child=$!
echo "$child" >"$report.pid"
for signal in TERM INT HUP; do trap 'kill -'"$signal"' "$child" 2>/dev/null' "$signal"; done
# wait returns early whenever a trapped signal arrives; the app's own status comes once it is gone.
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done

# What the test needs first is written at once; the backtrace, which takes gdb a while, follows, and
# "$report.done" says the report is whole.
{
  if ((status > 128)); then
    echo "Korth ended by signal SIG$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))"
  else
    echo "Korth ended with exit code $status"
  fi
  echo "--- the last lines of its standard error:"
  tail -n 30 "$errors" 2>/dev/null
} >"$report.part" 2>&1
mv "$report.part" "$report"
# The kernel names the core "core" or "core.<pid>" in the app's folder unless core_pattern sends it
# elsewhere (a pipe to a crash collector), in which case there is nothing here to read.
for core in "core.$child" core; do
  [ -f "$core" ] && [ "$(stat -c %Y "$core")" -ge "$(stat -c %Y "$errors")" ] || continue
  if command -v gdb >/dev/null; then
    { echo "--- the crashing thread's backtrace:"
      timeout 120 gdb -batch -nx -ex 'bt 40' "$app" "$core" 2>/dev/null | grep -E '^#[0-9]' | awk '!seen[$0]++'
    } >>"$report"
  fi
  rm -f "$core"
  break
done
touch "$report.done"
exit "$status"
