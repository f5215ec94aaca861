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
# - Address space layout randomisation off for Wine itself. Debian's Wine has no preloader,
#   which would reserve the fixed addresses Windows needs before anything else is mapped;
#   without it, now and then a start found the shared user data's address taken and ended
#   at once with 1 and no output ("failed to map the shared user data", hidden by -all).
set -euo pipefail

export WINEPREFIX=${PIVLEN_WINEPREFIX:-${WINEPREFIX:-$HOME/.cache/pivlen-wine}}
export WINEDEBUG=${PIVLEN_WINEDEBUG:--all,warn+debugstr}
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEARCH=win64

without_randomisation=(setarch "$(uname -m)" --addr-no-randomize)

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            "${without_randomisation[@]}" wineboot --init >/dev/null 2>&1
            wineserver --wait
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec "${without_randomisation[@]}" wine "$@"
