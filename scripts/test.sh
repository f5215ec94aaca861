#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the updater and runs every test.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded ones
# under ThreadSanitizer. The sanitizers' build is the default build (Debug, the same warnings,
# JUCE's assertions) with the checks added, so the whole suite runs once, there: a run in the
# default build as well would check nothing more and cost a build of its own.
scripts/sanitizers.sh

# The Windows program: cross-built with MinGW-w64, its tests run under Wine.
scripts/test-windows.sh

# The updater on a real USB-MIDI stack (Linux's class driver and ALSA in a qemu guest; the
# Windows program there under Wine's own winmm), after the Windows build it runs.
scripts/test-real-stack.sh
