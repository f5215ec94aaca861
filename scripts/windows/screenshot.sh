#!/usr/bin/env bash
# Takes two pictures of the updater's main window as the Windows program shows it, under Wine
# on a virtual X server, while the emulated edition updates its emulated pedal unattended (at
# a fifth of the documented timing):
# - the program's own drawing of the window's content (PIVLEN_EMULATED_SNAPSHOT), saved just
#   before it ends, showing the result of the update;
# - the window on the X screen with its native title bar, as Wine draws it (the title bar is
#   not the program's drawing), taken once the window shows. Without a window manager nothing
#   would draw a title bar, so Wine is told to draw the windows' frames itself (its X11
#   driver's Decorated=N), in a Wine prefix of the screenshots' own (PIVLEN_WINEPREFIX, by
#   default ~/.cache/pivlen-wine-screenshot), so the tests' prefix keeps its settings.
#
# The first is the program's drawing, not a capture of the X screen: under Wine on a virtual
# X server the screen keeps the window's first paint and shows none of the later updates. The
# second is that first paint, the title bar being what it is for.
# Usage: scripts/windows/screenshot.sh [picture.png]
#        (default build/windows/windows-main-window.png; the title bar's picture is written
#        beside it, its name ending in -title-bar.png; needs the windows build:
#        scripts/test-windows.sh, or cmake --build --preset windows)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/run-display.sh
. "$repo/scripts/lib/run-display.sh"
# shellcheck source=scripts/lib/wine-paths.sh
. "$repo/scripts/lib/wine-paths.sh"

# The window's title (view/MainUI.cpp) and how long it may take to show.
window_title="Firmware Updater"
wait_seconds=60

export PIVLEN_WINEPREFIX=${PIVLEN_WINEPREFIX:-$HOME/.cache/pivlen-wine-screenshot}

if [ "${1:-}" = "--on-virtual-display" ]; then
    picture=$2
    title_bar_picture=$3
    program=$4
    # A Windows program takes Windows paths.
    PIVLEN_EMULATED_SNAPSHOT=$(windows_path "$picture") \
    PIVLEN_EMULATED_TIME_SCALE=${PIVLEN_EMULATED_TIME_SCALE:-0.2} \
        "$repo/scripts/windows/wine-run.sh" "$program" --autoupdate >"$picture.log" 2>&1 &
    child=$!
    window=
    deadline=$((SECONDS + wait_seconds))
    until [ -n "$window" ] || [ $SECONDS -ge $deadline ]; do
        window=$(xdotool search --onlyvisible --name "^$window_title\$" 2>/dev/null | head -n 1) ||
            true
        sleep 0.2
    done
    if [ -n "$window" ]; then
        # Let the first paint land.
        sleep 1
        import -window "$window" "$title_bar_picture"
    fi
    wait "$child" || true
    tail -n 3 "$picture.log"
    rm -f "$picture.log"
    exit
fi

picture=$(realpath -m "${1:-$repo/build/windows/windows-main-window.png}")
title_bar_picture="${picture%.png}-title-bar.png"
program=$(find "$repo/build/windows/tools/emulated-updater" -path '*_artefacts*' -name '*.exe' |
    head -n 1)
if [ -z "$program" ]; then
    echo "screenshot: no Windows emulated updater in build/windows: build the windows preset" >&2
    exit 1
fi

mkdir -p "$(dirname "$picture")"
rm -f "$picture" "$title_bar_picture"
"$repo/scripts/windows/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated \
    /t REG_SZ /d N /f >/dev/null 2>&1
# The change reaches the registry's file once the server has written it.
WINEPREFIX=$PIVLEN_WINEPREFIX wineserver --wait
run_virtual_display --screen 1024x768x24 "$0" --on-virtual-display "$picture" \
    "$title_bar_picture" "$program"

status=0
for made in "$picture" "$title_bar_picture"; do
    if [ -s "$made" ]; then
        echo "$made"
    else
        echo "screenshot: $made was not made" >&2
        status=1
    fi
done
exit $status
