#!/usr/bin/env bash
# Takes screenshots of the updater at each stage of an update, as PNG files: the main window
# with no device, ready, erasing, writing, after success and after two failures (a wrong
# build number read back; a pedal that never came back, whose bar ends full), the help
# window and the question asked when the window is closed during the update. The emulated
# edition plays the pedal; everything runs on a private virtual X server, so nothing appears
# on the screen of the person running it.
# Usage: scripts/screenshots.sh [output folder]   (default: build/screenshots)
# Needs a build of the default preset (scripts/run.sh makes one).
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh

program="build/default/tools/emulated-updater/PivlenEmulatedUpdater_artefacts/Debug/Pivlen Emulated Updater"
close_request=build/default/tools/close-request/close-request

# Where the panel's buttons are inside the main window (650 wide): see view/Updater.cpp.
help_button=(593 17)
update_button=(593 180)

# A status line of the panel, with the controller's text of this name (controller/StatusText.h
# keeps each on a line of its own for this).
status_line() {
    local text
    text=$(sed -n "s/^inline constexpr const char\* $1 = \"\(.*\)\";\$/\1/p" controller/StatusText.h)
    [ -n "$text" ] || {
        echo "screenshots: controller/StatusText.h names no status text $1" >&2
        exit 1
    }
    echo "Status: $text"
}
erasing_line=$(status_line erasing)
succeeded_line=$(status_line succeeded)
failed_line=$(status_line failed)
# The close question's title (view/CloseQuestion.h).
question_title=$(sed -n 's/^ *static constexpr const char\* title = "\(.*\)";$/\1/p' view/CloseQuestion.h)
[ -n "$question_title" ] || {
    echo "screenshots: view/CloseQuestion.h names no title" >&2
    exit 1
}

# Fast enough to be quick, slow enough that the erasing stage lasts a few seconds.
export PIVLEN_EMULATED_TIME_SCALE=0.2
wait_seconds=60

if [ "${1:-}" != "--on-virtual-display" ]; then
    out=$(realpath -m -- "${1:-build/screenshots}")
    for built in "$program" "$close_request"; do
        [ -x "$built" ] || {
            echo "$built is missing: build the default preset first" >&2
            exit 1
        }
    done
    mkdir -p "$out"
    run_virtual_display "$0" --on-virtual-display "$out"
    exit
fi
out=$2
log=$(mktemp)
atoms_ready=$(mktemp)
child=
atoms=
trap 'stop_program; [ -z "$atoms" ] || kill "$atoms"; rm -f "$log" "$atoms_ready"' EXIT


start_program() {
    : >"$log"
    "$program" "$@" >"$log" 2>&1 &
    child=$!
}

stop_program() {
    if [ -n "$child" ]; then
        kill "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
        child=
    fi
}

# Waits until the program has printed exactly this line (it prints what its panel shows).
wait_for_line() {
    local deadline=$((SECONDS + wait_seconds))
    until grep -qxF "$1" "$log"; do
        if [ $SECONDS -ge $deadline ] || ! kill -0 "$child" 2>/dev/null; then
            echo "never saw \"$1\"; the program printed:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.05
    done
}

window_titled() {
    xdotool search --all --sync --onlyvisible --pid "$child" --name "^$1\$" | head -1
}

shoot() {
    local window=$1 name=$2
    # The line reaches the log before the window has been repainted: let the frame land.
    sleep 0.5
    import -window "$window" "$out/$name.png"
    echo "wrote $out/$name.png"
}

click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Makes the window manager's protocol atoms and keeps them until the script ends; a program
# started afterwards knows a close request (the framework takes those atoms only if they
# exist when it starts). Only the close question's run needs them; the runs before it start
# on the server as it was.
hold_window_manager_atoms() {
    "$close_request" --hold-atoms >"$atoms_ready" &
    atoms=$!
    until [ -s "$atoms_ready" ]; do
        kill -0 "$atoms" 2>/dev/null || {
            echo "screenshots: $close_request --hold-atoms ended" >&2
            exit 1
        }
        sleep 0.05
    done
}

# Waits for a window of the program with this title while moving the pointer to and fro over
# another of its windows. The framework reads its X connection only when the connection has
# news: a request that Xlib took into its queue during another call (the close request below)
# waits there until the next event comes, and on this bare server nothing else sends one.
window_titled_nudging() {
    local title=$1 nudged=$2 found x=10 pattern
    local deadline=$((SECONDS + wait_seconds))
    # xdotool takes the name as a regular expression: the title's own characters are escaped.
    pattern=$(printf '%s' "$title" | sed 's/[]\/$*.^?+(){}|[]/\\&/g')
    until found=$(xdotool search --all --onlyvisible --pid "$child" --name "^$pattern\$" | head -1) &&
        [ -n "$found" ]; do
        if [ $SECONDS -ge $deadline ] || ! kill -0 "$child" 2>/dev/null; then
            echo "never saw a window titled \"$title\"; the program printed:" >&2
            cat "$log" >&2
            exit 1
        fi
        x=$((30 - x))
        xdotool mousemove --window "$nudged" "$x" 10
        sleep 0.1
    done
    echo "$found"
}

# No pedal attached.
PIVLEN_EMULATED_PEDAL=absent start_program
wait_for_line "Device: Not found"
shoot "$(window_titled "Firmware Updater")" 1-no-device
stop_program

# A healthy pedal in boot mode: ready, help, erasing, writing, success.
PIVLEN_EMULATED_PEDAL=boot start_program
wait_for_line "Update button: enabled"
main=$(window_titled "Firmware Updater")
shoot "$main" 2-ready

click "$main" "${help_button[@]}"
help=$(window_titled "Firmware Update Help")
shoot "$help" 7-help-window
# This bare server has no window manager to close it with: take it off the screen.
xdotool windowunmap --sync "$help"

click "$main" "${update_button[@]}"
wait_for_line "$erasing_line"
shoot "$main" 3-erasing
wait_for_line "Progress: 40%"
shoot "$main" 4-writing
wait_for_line "$succeeded_line"
wait_for_line "Progress: 100%"
shoot "$main" 5-success
stop_program

# A pedal that keeps reporting its old build number after the restart.
PIVLEN_EMULATED_PEDAL=old-number start_program
wait_for_line "Update button: enabled"
main=$(window_titled "Firmware Updater")
click "$main" "${update_button[@]}"
wait_for_line "$failed_line"
shoot "$main" 6-failure
stop_program

# A pedal that never comes back after its restart: the failed run's bar ends full, with its
# percentage.
PIVLEN_EMULATED_PEDAL=no-return start_program
wait_for_line "Update button: enabled"
main=$(window_titled "Firmware Updater")
click "$main" "${update_button[@]}"
wait_for_line "$failed_line"
shoot "$main" 8-failure-pedal-not-back
stop_program

# Closing the window while the pedal is erased asks first (the close button's request, sent as
# a window manager sends it: this server has none).
hold_window_manager_atoms
PIVLEN_EMULATED_PEDAL=boot start_program
wait_for_line "Update button: enabled"
main=$(window_titled "Firmware Updater")
click "$main" "${update_button[@]}"
wait_for_line "$erasing_line"
"$close_request" "$main"
question=$(window_titled_nudging "$question_title" "$main")
shoot "$question" 9-close-question
stop_program
