#!/usr/bin/env bash
# Says how the app and the web processes WebKit starts for it crashed, from what the machine kept
# since FROM was written (FROM holds the kernel's clock, /proc/uptime, at the app's start):
# - each core file in FOLDER newer than FROM, with the program that dumped it and the crashing
#   thread's backtrace (gdb), after which the core is removed. With core_pattern "core" the app and
#   its web processes, which start in its folder with its limits, all write "core" there, so each core
#   is read with the program that wrote it, not taken for the app's;
# - the kernel's lines about faults since then, where its log can be read (any program's).
# With PROGRAM, only the cores that program (by file name) dumped are read and removed.
# Usage: core_report.sh FOLDER FROM [PROGRAM]
set -u
folder=$1
from=$2
only=${3:-}
[ -f "$from" ] || exit 0 # the app never started
for core in "$folder"/core "$folder"/core.[0-9]*; do
  [ -f "$core" ] && [ "$core" -nt "$from" ] || continue
  program=$(file -b "$core" 2>/dev/null | sed -n "s/.*execfn: '\([^']*\)'.*/\1/p")
  [ -z "$only" ] || [ "${program##*/}" = "$only" ] || continue
  echo "--- ${program:-a program} dumped a core; the crashing thread's backtrace:"
  if [ -n "$program" ] && command -v gdb >/dev/null; then
    timeout 120 gdb -batch -nx -ex 'bt 40' "$program" "$core" 2>/dev/null | grep -E '^#[0-9]' | awk '!seen[$0]++'
  fi
  rm -f "$core"
done
faults=$(dmesg 2>/dev/null | awk -v from="$(cut -d' ' -f1 "$from")" '
  { stamp = $0; sub(/^\[ */, "", stamp) }
  stamp + 0 >= from + 0 && /segfault|general protection|trap/')
if [ -n "$faults" ]; then
  echo "--- the kernel's log of faults since the start (of any program):"
  echo "$faults"
fi
exit 0
