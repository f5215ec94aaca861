#!/usr/bin/env bash
# One case of the real USB-MIDI stack, run as root inside the guest (tools/real-stack/guest.sh
# run): makes the pedal's USB gadget (and another maker's beside it), puts the emulated pedal
# behind it (tools/gadget-pedal), runs the updater against the ports the class driver made and
# leaves what everyone saw in /share/out. Judging it is the host's job (run-cases.sh).
# Usage (in the guest): case.sh   — reads /share/case.env:
#   CASE_PROGRAM        linux | windows | package (the watched updater, the Windows one under
#                       Wine's own winmm, or the Debian package's program: installed, run by a
#                       user who is not root, removed)
#   CASE_PEDAL          gadget-pedal's flags (--mode boot|normal, faults, times)
#   CASE_OTHER_DEVICE   yes: another maker's two-port device stands beside the pedal
#   CASE_ALSA_TEST      yes: also run test_real-stack (the framework's input thread on ALSA)
#   CASE_PROGRAM_SECONDS  how long the program may run before it is ended
#   CASE_PACKAGE        the Debian package's name, also its command (CASE_PROGRAM=package)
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

# The Debian package as a pedal owner's machine takes it: dpkg installs it (every library its
# Depends name is there, as on a desktop), a user who is not root runs the installed program
# as a factory script does, and dpkg removes it. The user reaches the sequencer as on a machine
# without a desktop session: through the "audio" group, which Debian's udev rules give
# /dev/snd/* (a desktop session's user gets an ACL from logind instead). Leaves in out/: the
# exit codes of dpkg's install and removal, the user id the program ran under, the files the
# package installed, what the run added to the file system and what is left after the
# removal beyond that (nothing, for a clean removal), and the package's state in dpkg.
owner=pedalowner

# Every file and folder of the root file system but dpkg's own database and the logs, with
# its type, mode and owner; the other file systems (/tmp, /dev, /proc, /sys, the share) are
# left out with -xdev.
list_files() {
    find / -xdev \( -path /var/lib/dpkg -o -path /var/log -o -path /var/cache \) -prune -o \
        -printf '%y %m %u:%g %p\n' | LC_ALL=C sort
}

# The user the program runs under, read once the process has become the program (setpriv
# and env hand it on with exec, so it keeps its id).
record_uid_once_running() { # PID PROGRAM
    local deadline=$((SECONDS + 30))
    until [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$2" ]; do
        [ $SECONDS -lt $deadline ] && kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    awk '/^Uid:/ { print $2 }' "/proc/$1/status" >"$out/program-uid" 2>/dev/null || true
}

run_package() {
    local debs=("$programs"/*.deb) package=$CASE_PACKAGE status=0
    useradd --create-home --user-group --groups audio "$owner"
    chgrp audio /dev/snd/seq
    chmod 0660 /dev/snd/seq
    list_files >"$work/files-before"
    dpkg -i "${debs[@]}" >"$out/dpkg-install.log" 2>&1 || status=$?
    echo $status >"$out/package-install-exit"
    [ $status -eq 0 ] || return 0
    dpkg -L "$package" >"$out/package-files.txt"
    list_files >"$work/files-installed"
    setpriv --reuid="$owner" --regid="$owner" --init-groups --reset-env \
        env DISPLAY="$DISPLAY" "/usr/bin/$package" --autoupdate >"$out/program.log" 2>&1 &
    local pid=$!
    record_uid_once_running $pid "/usr/bin/$package"
    end_program $pid
    list_files >"$work/files-after-run"
    status=0
    dpkg -r "$package" >"$out/dpkg-remove.log" 2>&1 || status=$?
    echo $status >"$out/package-remove-exit"
    list_files >"$work/files-after-removal"
    LC_ALL=C comm -13 "$work/files-installed" "$work/files-after-run" >"$out/run-added.txt"
    LC_ALL=C sort -m "$work/files-before" "$out/run-added.txt" |
        LC_ALL=C comm -3 - "$work/files-after-removal" >"$out/left-after-removal.txt"
    ls /var/lib/dpkg/info/"$package".* >>"$out/left-after-removal.txt" 2>/dev/null || true
    dpkg-query -W -f='${db:Status-Status}\n' "$package" >"$out/package-status" 2>/dev/null ||
        echo not-installed >"$out/package-status"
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
