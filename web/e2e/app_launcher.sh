#!/usr/bin/env bash
# WebKitWebDriver starts the app under test through this script, so that the test can tell how the app
# ended. It runs $KORTH_E2E_APP with the driver's arguments and passes on the signals that end it; when
# the app ends it writes to $KORTH_E2E_END_REPORT how (its exit code or signal), the last lines of its
# standard error and what core_report.sh finds: a core the app or one of its web processes left
# beside it (with the crashing thread's backtrace where gdb is installed) and the kernel's fault
# lines. The window's pid stays the app's own, so tests that look it up are unaffected.
set -u
app=$KORTH_E2E_APP
report=$KORTH_E2E_END_REPORT
errors="$report.stderr"
ulimit -c unlimited 2>/dev/null || true
# When the app started, by the kernel's clock (its log's time stamps) and by this file's own time.
cut -d' ' -f1 /proc/uptime >"$report.start"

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
"$(dirname "$0")/core_report.sh" . "$report.start" >>"$report"
touch "$report.done"
exit "$status"
