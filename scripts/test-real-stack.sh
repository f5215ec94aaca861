#!/usr/bin/env bash
# Runs the updater on a real USB-MIDI stack: Linux's own USB-MIDI class driver and ALSA in a
# qemu guest on Debian's kernel, where a USB gadget with the emulated pedal behind it stands
# in for the pedal (tools/real-stack). Builds the Linux programs the cases run (preset
# "release") and the Debian package of the program from that same build
# (scripts/package-linux.sh; its contents checked by tests/packaging/linux/contents-test.sh),
# builds the guest once (cached, tools/real-stack/guest.sh build), then runs the cases
# (tests/real-stack/run-cases.sh; linux-package installs the package, runs it and removes it)
# and prints their table. The Windows cases run the Windows build's program under Wine's own
# winmm: run scripts/test-windows.sh first.
# Usage: scripts/test-real-stack.sh [CASE...]   (every case when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
# shellcheck source=scripts/lib/steps.sh
. scripts/lib/steps.sh
step_prefix=real-stack

windows_build=build/${PIVLEN_WINDOWS_PRESET:-windows}
[ -d "$windows_build/tools/watched-updater" ] || {
    echo "real-stack: no Windows build in $windows_build: run scripts/test-windows.sh first" >&2
    exit 2
}

timed "configure" without_stdout cmake --preset release
timed "build" cmake --build --preset release --target PivlenWatchedUpdater gadget-pedal \
    test_real-stack PivlenUpdater
timed "package" without_stdout scripts/package-linux.sh
timed "package contents" tests/packaging/linux/contents-test.sh build/release/packages/*.deb \
    build/release
timed "guest" tools/real-stack/guest.sh build
timed "cases" tests/real-stack/run-cases.sh build/release "$windows_build" "$@"
