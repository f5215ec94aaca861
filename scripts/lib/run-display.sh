# shellcheck shell=bash
# Sourced by the scripts that open windows: run_display COMMAND... runs the command on the
# current display, or on a virtual X server when there is none (windows, JUCE's tests and
# Wine all need one).
run_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}
