# shellcheck shell=bash
# Sourced by the scripts that open windows (windows, JUCE's tests and Wine all need a display).
#   run_display COMMAND...          runs the command on the current display, or on a virtual
#                                   X server when there is none
#   run_virtual_display [--screen WxHxDEPTH] COMMAND...
#                                   runs the command on a private virtual X server always, so
#                                   that nothing appears on a real screen (default 1280x1024x24)
run_virtual_display() {
    local screen=1280x1024x24
    if [ "${1:-}" = --screen ]; then
        screen=$2
        shift 2
    fi
    xvfb-run -a -s "-screen 0 $screen" "$@"
}

run_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else run_virtual_display "$@"; fi
}
