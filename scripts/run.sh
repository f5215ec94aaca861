#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the updater and runs its emulated edition: the
# real program with an emulated Pivlen pedal in boot mode on in-memory MIDI ports, at the
# pedal's real timing (an update takes about 50 seconds).
#
# With a display, the window opens and you press "update" yourself. Without one, the
# unattended update ("--autoupdate") runs on a virtual X server; the script prints what the
# window showed, the exit code, and saves a picture of the final window.
#
# Usage: scripts/run.sh [--autoupdate]
# Settings (environment): PIVLEN_EMULATED_PEDAL=boot|normal|absent|no-return|old-number|vanishing,
# PIVLEN_EMULATED_TIME_SCALE=<factor> (e.g. 0.2 for a five times faster pedal and updater).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export CCACHE_BASEDIR="$PWD"
# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh

cmake --preset default >/dev/null
cmake --build --preset default --target PivlenEmulatedUpdater PivlenUpdater

program="build/default/tools/emulated-updater/PivlenEmulatedUpdater_artefacts/Debug/Pivlen Emulated Updater"

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

snapshot="$PWD/build/emulated-update.png"
rm -f "$snapshot"
echo "No display: running an unattended update on a virtual X server."

status=0
# The virtual server has no window manager, so the framework asks it for properties that
# only a window manager defines and reports each refusal; those lines are left out.
PIVLEN_EMULATED_SNAPSHOT="$snapshot" \
    run_virtual_display "$program" --autoupdate 2>&1 |
    grep --line-buffered -v "^ERROR: X returned BadAtom" || status=${PIPESTATUS[0]}

case $status in
0) meaning="the update succeeded and the pedal confirmed the new build number" ;;
255) meaning="-1: no pedal was found, or the update failed" ;;
*) meaning="the program did not end normally" ;;
esac
echo "Exit code: $status ($meaning)"
[ -f "$snapshot" ] && echo "Picture of the final window: $snapshot"
exit "$status"
