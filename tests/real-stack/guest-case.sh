#!/usr/bin/env bash
# One case of the real USB-MIDI stack, run as root inside the guest (tools/real-stack/guest.sh
# run): makes the pedal's USB gadget (and another maker's beside it), puts the emulated pedal
# behind it (tools/gadget-pedal), runs the updater against the ports the class driver made and
# leaves what everyone saw in /share/out. Judging it is the host's job (run-cases.sh).
# Usage (in the guest): case.sh   — reads /share/case.env:
#   CASE_PROGRAM        linux | windows (the watched updater, the Windows one under Wine's own
#                       winmm)
#   CASE_PEDAL          gadget-pedal's flags (--mode boot|normal, faults, times)
#   CASE_OTHER_DEVICE   yes: another maker's two-port device stands beside the pedal
#   CASE_ALSA_TEST      yes: also run test_real-stack (the framework's input thread on ALSA)
#   CASE_PROGRAM_SECONDS  how long the program may run before it is ended
set -euo pipefail

share=/share
out=$share/out
work=/tmp/case
gadgets=/sys/kernel/config/usb_gadget
mkdir -p "$out" "$work"
# shellcheck source=/dev/null
. "$share/case.env"
# shellcheck source=tools/real-stack/guest/gadget.sh
. "$work/gadget.sh"

note() { echo "$(date +%T.%3N) $*"; }

# The guest runs the case from its copy of the share in memory (programs started from the
# share read as zeros).
programs=$work/programs
chmod +x "$programs"/* 2>/dev/null || true

wait_for_file() { # FILE SECONDS
    local deadline=$((SECONDS + $2))
    until [ -e "$1" ]; do
        [ $SECONDS -lt "$deadline" ] || { note "no $1 after $2 s"; return 1; }
        sleep 0.05
    done
}

start_other_device() {
    gadget_create other "Tonewerk Synth" 2 2
    gadget_bind other dummy_udc.1
    wait_for_seq_port "Tonewerk Synth MIDI 2" 30
    "$programs/gadget-pedal" --record-only --card-id other --report "$out/other-report" \
        --ready "$work/other-ready" >"$out/other.log" 2>&1 &
    other_pid=$!
    wait_for_file "$work/other-ready" 30
}

start_pedal() {
    local product="Pivlen boot"
    case " $CASE_PEDAL " in *" --mode normal "*) product="Pivlen" ;; esac
    gadget_create pedal "$product" 1 1
    gadget_bind pedal dummy_udc.0
    wait_for_seq_port "$product MIDI 1" 30
    # shellcheck disable=SC2086 # the flags are words
    "$programs/gadget-pedal" --card-id pedal --gadget "$gadgets/pedal" --udc dummy_udc.0 \
        $CASE_PEDAL --report "$out/pedal-report" --ready "$work/pedal-ready" \
        >"$out/pedal.log" 2>&1 &
    pedal_pid=$!
    wait_for_file "$work/pedal-ready" 30
}

start_display() {
    # -noreset: a bare server forgets the window manager's atoms when its last client leaves.
    Xvfb :1 -noreset -nolisten tcp -screen 0 1280x1024x24 >"$out/xvfb.log" 2>&1 &
    wait_for_file /tmp/.X11-unix/X1 30
    export DISPLAY=:1
}

# The Linux program, as a factory script starts it.
run_linux() {
    PIVLEN_WATCH_LOG=$out/watch.log "$programs/Pivlen Watched Updater" --autoupdate \
        >"$out/program.log" 2>&1 &
    end_program $!
}

# The Windows program under Wine's own winmm (no DLL override), started as a script starts
# it; "start /wait /unix" hands back the program's own exit code (a Wine process under this
# emulation crashes after setting its code, and the shell would see 139).
run_windows() {
    export WINEPREFIX=/root/.wine WINEDEBUG=-all
    unset WINEDLLOVERRIDES
    # Without address randomisation, as the project's Wine runs: Debian's Wine has no preloader.
    PIVLEN_WATCH_LOG='Z:\share\out\watch.log' setarch x86_64 --addr-no-randomize \
        wine start /wait /unix "$programs/Pivlen Watched Updater.exe" --autoupdate \
        >"$out/program.log" 2>&1 &
    end_program $!
}

end_program() { # PID: waits for it within the case's time, records its exit code
    local deadline=$((SECONDS + CASE_PROGRAM_SECONDS)) status=0
    while kill -0 "$1" 2>/dev/null; do
        if [ $SECONDS -ge "$deadline" ]; then
            note "the program did not end within $CASE_PROGRAM_SECONDS s"
            kill -9 "$1" 2>/dev/null || true
            echo timeout >"$out/program-exit"
            return
        fi
        sleep 0.2
    done
    wait "$1" || status=$?
    echo $status >"$out/program-exit"
    note "the program ended with $status"
}

note "case: $CASE_PROGRAM, pedal $CASE_PEDAL, other device ${CASE_OTHER_DEVICE:-no}"
[ "${CASE_OTHER_DEVICE:-no}" = yes ] && start_other_device
start_pedal
seq_port_names >"$out/ports-before.txt" 2>&1 || true
if [ "${CASE_ALSA_TEST:-no}" = yes ]; then
    status=0
    "$programs/test_real-stack" >"$out/alsa-test.log" 2>&1 || status=$?
    echo $status >"$out/alsa-test-exit"
fi
start_display
"run_$CASE_PROGRAM"
seq_port_names >"$out/ports-after.txt" 2>&1 || true
# The pedal writes its report as it ends.
ended=("$pedal_pid" ${other_pid:+"$other_pid"})
kill "${ended[@]}" 2>/dev/null || true
wait "${ended[@]}" || true
# The display runs until it is ended.
# shellcheck disable=SC2046 # one word a job
kill $(jobs -p) 2>/dev/null || true
sync
