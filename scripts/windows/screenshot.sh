#!/usr/bin/env bash
# Takes a picture of the updater's main window as the Windows program draws it, under Wine
# on a virtual X server (no pedal: the window shows that none was found).
# Usage: scripts/windows/screenshot.sh [picture.png]
#        (default build/windows/windows-main-window.png; needs the windows build:
#        scripts/test-windows.sh, or cmake --build --preset windows)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
picture=$(realpath -m "${1:-$repo/build/windows/windows-main-window.png}")
program=$(find "$repo/build/windows/app" -path '*PivlenUpdater_artefacts*' -name '*.exe' | head -n 1)
if [ -z "$program" ]; then
    echo "screenshot: no Windows updater in build/windows: build the windows preset first" >&2
    exit 1
fi

# Runs on the virtual display: starts the updater, waits for its window, takes the picture.
shoot() {
    local program=$1 picture=$2 wine_run=$3 updater
    "$wine_run" "$program" >/dev/null 2>&1 &
    updater=$!
    for _ in $(seq 1 600); do
        xwininfo -root -tree | grep -q '"Firmware Updater"' && break
        sleep 0.1
    done
    sleep 2 # the window maps before the panel's first paint
    import -window root "$picture"
    kill "$updater"
    wait "$updater" || true
}
export -f shoot

mkdir -p "$(dirname "$picture")"
xvfb-run -a -s "-screen 0 800x400x24" bash -c 'shoot "$@"' shoot "$program" "$picture" \
    "$repo/scripts/windows/wine-run.sh"
echo "$picture"
