#!/usr/bin/env bash
# Runs the real-stack smoke case (tests/real-stack/smoke-case.sh) in the guest, building the
# guest first when it is not there, and fails on anything wrong. Shows what the case printed.
# Usage: tests/real-stack/run-smoke.sh [TIMEOUT_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."

timeout=${1:-300}
share=$(mktemp -d)
trap 'rm -rf "$share"' EXIT
cp tests/real-stack/smoke-case.sh "$share/case.sh"

tools/real-stack/guest.sh build
status=0
tools/real-stack/guest.sh run "$share" "$timeout" || status=$?
cat "$share/out/case.log" 2>/dev/null || true
if [ $status -ne 0 ]; then
    echo "run-smoke: FAILED (exit code $status)" >&2
    exit 1
fi
