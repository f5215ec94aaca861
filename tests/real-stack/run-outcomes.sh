#!/usr/bin/env bash
# Checks what tools/real-stack/guest.sh run reports: a case's own exit code, a case that
# outlives its time-out, a guest that ends without an exit code. Builds the guest first when
# it is not there. Takes about a minute (three boots, one of them waiting for its time-out).
# Usage: tests/real-stack/run-outcomes.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

share=$(mktemp -d)
trap 'rm -rf "$share"' EXIT
failures=0

# expect CODE TIMEOUT CASE_TEXT: runs a case of that text and checks run's exit code.
expect() {
    local code=$1 timeout=$2 status=0
    printf '%s\n' "$3" >"$share/case.sh"
    tools/real-stack/guest.sh run "$share" "$timeout" >/dev/null 2>&1 || status=$?
    if [ "$status" -eq "$code" ]; then
        echo "run-outcomes: \"$3\": $status as expected"
    else
        echo "run-outcomes: FAILED: \"$3\": $status, expected $code" >&2
        failures=$((failures + 1))
    fi
}

tools/real-stack/guest.sh build
expect 42 120 'exit 42'
expect 252 40 'sleep 1000'
expect 253 120 'sync; echo o >/proc/sysrq-trigger; sleep 1000'
[ $failures -eq 0 ]
