#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the updater and runs every test.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export CCACHE_BASEDIR="$PWD"
# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh

build_and_test() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    run_display ctest --preset "$preset"
}

build_and_test default

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded
# ones under ThreadSanitizer.
scripts/sanitizers.sh

# The Windows program: cross-built with MinGW-w64, its tests run under Wine.
scripts/test-windows.sh
