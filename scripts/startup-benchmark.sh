#!/usr/bin/env bash
# Compares the updater's start-up with a minimal JUCE program that opens one empty window of
# the same size: time from start to the window being shown and peak memory (median of
# several starts, each closed as soon as its window shows; the updater runs without a pedal),
# and the size of the stripped executables. The release preset's build (build/release).
# Usage: scripts/startup-benchmark.sh [runs]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10}
build=build/release
export CCACHE_BASEDIR="$PWD"
# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target PivlenUpdater MinimalWindow startup-benchmark

updater="$PWD/$build/app/PivlenUpdater_artefacts/Release/Pivlen Firmware Updater"
minimal="$PWD/$build/tools/minimal-window/MinimalWindow_artefacts/Release/Minimal Window"

stripped_size() {
    local copy
    copy=$(mktemp)
    strip -o "$copy" "$1"
    stat -c %s "$copy"
    rm -f "$copy"
}

# A private virtual X server: no other window competes, and nothing shows on a real screen.
run_virtual_display "$build/tools/startup-benchmark/startup-benchmark" "$runs" "updater=$updater" "minimal=$minimal"

updater_size=$(stripped_size "$updater")
minimal_size=$(stripped_size "$minimal")
awk -v a="$updater_size" -v b="$minimal_size" \
    'BEGIN { printf "%-24s %12.1f %12.1f %8.2f\n", "stripped size (MiB)", a / 1048576, b / 1048576, a / b }'
