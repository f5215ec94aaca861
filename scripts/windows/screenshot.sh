#!/usr/bin/env bash
# Takes a picture of the updater's main window as the Windows program draws it, under Wine
# on a virtual X server: the emulated edition updates its emulated pedal unattended (at a
# fifth of the documented timing) and, just before it ends, saves a picture of its main
# window's content (PIVLEN_EMULATED_SNAPSHOT) showing the result of the update.
#
# The picture is the program's own drawing of the window, not a capture of the X screen:
# under Wine on a virtual X server the screen keeps the window's first paint and shows none
# of the later updates.
# Usage: scripts/windows/screenshot.sh [picture.png]
#        (default build/windows/windows-main-window.png; needs the windows build:
#        scripts/test-windows.sh, or cmake --build --preset windows)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/run-display.sh
. "$repo/scripts/lib/run-display.sh"
# shellcheck source=scripts/lib/wine-paths.sh
. "$repo/scripts/lib/wine-paths.sh"
picture=$(realpath -m "${1:-$repo/build/windows/windows-main-window.png}")
program=$(find "$repo/build/windows/tools/emulated-updater" -path '*_artefacts*' -name '*.exe' |
    head -n 1)
if [ -z "$program" ]; then
    echo "screenshot: no Windows emulated updater in build/windows: build the windows preset" >&2
    exit 1
fi

mkdir -p "$(dirname "$picture")"
rm -f "$picture"
# A Windows program takes Windows paths.
PIVLEN_EMULATED_SNAPSHOT=$(windows_path "$picture") \
PIVLEN_EMULATED_TIME_SCALE=${PIVLEN_EMULATED_TIME_SCALE:-0.2} \
    run_virtual_display --screen 1024x768x24 "$repo/scripts/windows/wine-run.sh" "$program" \
    --autoupdate | tail -n 3 || true

if [ ! -s "$picture" ]; then
    echo "screenshot: the program saved no picture" >&2
    exit 1
fi
echo "$picture"
