#!/usr/bin/env bash
# Runs a Windows test executable under Wine (scripts/windows/wine-run.sh) with Wine's own
# error output in a file the test can read, named in its environment (PIVLEN_WINE_LOG). Wine
# writes its debug output there, for the test and for every Windows program the test starts,
# which inherit it: the only place where Wine notes the calls into its stubs. The file is
# copied to the error output once the test has ended, so ctest still sees all of it; a file
# rather than a pipe, since Wine's desktop process, started by the first window, keeps it open
# after the test.
# Usage: scripts/windows/wine-run-logged.sh program.exe [arguments...]
set -euo pipefail

log=$(mktemp "${TMPDIR:-/tmp}/pivlen-wine-log.XXXXXX")
export PIVLEN_WINE_LOG=$log
status=0
"$(dirname "$0")/wine-run.sh" "$@" 2>"$log" || status=$?
cat "$log" >&2
rm -f "$log"
exit "$status"
