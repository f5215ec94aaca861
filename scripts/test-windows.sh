#!/usr/bin/env bash
# Builds the updater for Windows (MinGW-w64 cross build, preset "windows") and runs its
# tests under Wine: the same unit and end-to-end tests as on Linux, as Windows executables,
# less those listed in scripts/windows/wine-exclusions.txt. Prints the time of each step.
# Usage: scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"

run_display() {
    # Windows need a display; without one, Wine runs on a virtual X server.
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

timed() {
    local what=$1 start=$SECONDS
    shift
    "$@"
    echo "windows: $what took $((SECONDS - start)) s"
}

# One ctest regex out of the exclusion list (a pattern a line; # starts a comment).
excluded_tests() {
    sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' scripts/windows/wine-exclusions.txt |
        paste -sd '|'
}

# The first Wine start sets up its prefix (some ten seconds): once, before the tests.
prepare_wine() {
    scripts/windows/wine-run.sh cmd /c exit 0
}

timed "setup" scripts/setup-windows.sh
timed "configure" cmake --preset windows >/dev/null
timed "build" cmake --build --preset windows
timed "wine prefix" run_display prepare_wine

exclude=$(excluded_tests)
timed "tests" run_display ctest --preset windows ${exclude:+--exclude-regex "$exclude"}
