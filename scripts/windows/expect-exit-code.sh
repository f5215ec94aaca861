#!/usr/bin/env bash
# Runs a Windows program under Wine and checks its exit code as Windows reports it (a signed
# 32-bit number: Wine hands its Unix parent only the lowest byte, so -1 would read 255).
# Prints the program's output and its exit code; fails when the code is not the expected one.
# Usage: scripts/windows/expect-exit-code.sh EXPECTED program.exe [arguments...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/wine-paths.sh
. "$here/../lib/wine-paths.sh"
expected=$1
program=$2
shift 2

# cmd.exe would take a quoted program path apart: the batch file reads it from the
# environment instead.
PIVLEN_PROGRAM=$(windows_path "$program")
export PIVLEN_PROGRAM
output=$("$here/wine-run.sh" cmd /c "$(windows_path "$here/exit-code.cmd")" "$@" 2>&1) || true
echo "$output"

actual=$(echo "$output" | sed -n 's/^exit code \(-\{0,1\}[0-9]\{1,\}\).*/\1/p' | tail -n 1)
if [ "$actual" != "$expected" ]; then
    echo "expected exit code $expected, got ${actual:-none}" >&2
    exit 1
fi
