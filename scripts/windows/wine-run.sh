#!/usr/bin/env bash
# Runs a Windows executable under Wine for the windows build (CMake's cross-compiling
# emulator: gtest discovery and every ctest run go through here).
# Usage: scripts/windows/wine-run.sh program.exe [arguments...]
#
# - Own Wine prefix ($PIVLEN_WINEPREFIX, default ~/.cache/pivlen-wine), so a person's
#   ~/.wine is left alone; the first run creates it, once, under a lock, so parallel
#   tests do not race to set it up.
# - Wine's own chatter is off, but Windows debug output (OutputDebugString) is shown on
#   stderr: that is where JUCE's assertions and leak reports go on Windows, and the tests
#   fail on them as on Linux.
# - No Mono or Gecko install prompts.
set -euo pipefail

export WINEPREFIX=${PIVLEN_WINEPREFIX:-${WINEPREFIX:-$HOME/.cache/pivlen-wine}}
export WINEDEBUG=${PIVLEN_WINEDEBUG:--all,warn+debugstr}
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot --init >/dev/null 2>&1
            wineserver --wait
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec wine "$@"
