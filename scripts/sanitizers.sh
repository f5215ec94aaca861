#!/usr/bin/env bash
# Builds the updater with AddressSanitizer and UndefinedBehaviorSanitizer (preset "asan") and
# runs every test under them, then builds the tests in which threads meet with
# ThreadSanitizer (preset "tsan") and runs them: the MIDI link, the in-memory ports and the
# pedal emulator, the update worker, the end-to-end runs, the soak, the shut-down tests and
# the gadget pedal's bridge.
# Any sanitizer report fails the test it came from. Prints the time of each step.
# Usage: scripts/sanitizers.sh [asan|tsan]...   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
suppressions="$PWD/tests/sanitizer-suppressions"

# The test folders (ctest labels, test_<folder> executables) whose tests run more than one
# thread.
threaded=(midi emulator downloader endtoend soak gadget-pedal)

# The soak keeps its default number of runs (about two seconds each under a sanitizer, far
# inside the sanitizer presets' time-out); PIVLEN_SOAK_RUNS from the caller still applies.

# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh
# shellcheck source=scripts/lib/steps.sh
. scripts/lib/steps.sh

configure() {
    cmake --preset "$1" >/dev/null
}

run_asan() {
    # The first UB report fails its test; leaks are reported when each process ends.
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    # JUCE opens libX11 at run time and closes it as the program ends; whatever libX11 still
    # holds then is reported as leaked from an unknown module, which no suppression can name.
    # Loaded ahead of everything in the tests, libX11 stays to the end and its memory stays
    # referenced. (Ahead of the ASan runtime too, hence the link order check is off.)
    ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
    local preload="libX11.so.6${LD_PRELOAD:+:$LD_PRELOAD}"

    timed "asan configure" configure asan || return
    timed "asan build" cmake --build --preset asan || return
    timed "asan tests" run_display env LD_PRELOAD="$preload" ctest --preset asan
}

run_tsan() {
    # Every report is printed and makes the process exit with 66 when it ends.
    export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:print_suppressions=0:second_deadlock_stack=1:exitcode=66"

    local targets=() labels
    for folder in "${threaded[@]}"; do
        [ -d "tests/$folder" ] && targets+=("test_$folder")
    done
    labels="^($(
        IFS='|'
        echo "${threaded[*]}"
    ))\$"

    timed "tsan configure" configure tsan || return
    timed "tsan build" cmake --build --preset tsan --target "${targets[@]}" || return
    timed "tsan tests" run_display ctest --preset tsan --label-regex "$labels"
}

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(asan tsan)
for step in "${steps[@]}"; do
    case "$step" in
    asan | tsan) ;;
    *)
        echo "usage: $0 [asan|tsan]..." >&2
        exit 2
        ;;
    esac
done

# A failed step does not keep the next from running; the script fails at the end.
status=0
for step in "${steps[@]}"; do
    "run_$step" || status=1
done
exit $status
