#!/usr/bin/env bash
# The real-stack guest's smoke case: the stack the updater meets on a real machine works end to
# end without any of the project's programs. A USB-MIDI gadget named like the pedal in boot
# mode is enumerated by the real class driver; SysEx crosses it whole both ways, through the
# raw MIDI devices and through the sequencer; the pedal's restart (disconnect, new name,
# connect) brings its ports back under the new name; a second gadget stands beside it; Wine
# runs a 64-bit Windows program and hands back its exit code; Xvfb starts.
# Usage: tools/real-stack/guest.sh run DIR, with this file as DIR/case.sh (see
# tests/real-stack/run-smoke.sh)
set -euo pipefail

# shellcheck source=tools/real-stack/guest/gadget.sh
. /usr/local/lib/real-stack/gadget.sh

# Deadlines, not pauses: generous for an emulated machine on a loaded host.
patience=30

step() {
    echo "smoke: $*"
}

fail() {
    echo "smoke: FAILED: $*" >&2
    exit 1
}

milliseconds() {
    echo $(($(date +%s%N) / 1000000))
}

# sysex LENGTH FIRST: one SysEx message of LENGTH bytes for the non-commercial manufacturer id
# 7D, its data counting up from FIRST (every data byte value, 00 included, comes by in turn).
sysex() {
    awk -v length_="$1" -v first="$2" 'BEGIN {
        printf "%c%c", 240, 125
        for (i = 0; i < length_ - 3; i++) printf "%c", (first + i) % 128
        printf "%c", 247
    }'
}

running() {
    kill -0 "$1" 2>/dev/null
}

ended() {
    ! running "$1"
}

# receive DEVICE SENT_FILE COMMAND...: reads as many bytes as SENT_FILE has from the raw MIDI
# DEVICE while COMMAND sends them from the other side; fails unless they are the same bytes.
receive() {
    local device=$1 sent=$2 got reader
    shift 2
    got=$(mktemp)
    head -c "$(stat -c %s "$sent")" "$device" >"$got" &
    reader=$!
    wait_for_reader "$reader" "$device" "$patience"
    "$@"
    until_deadline "all of $sent read from $device" "$patience" ended "$reader" || {
        kill "$reader"
        fail "$device received $(stat -c %s "$got") of $(stat -c %s "$sent") bytes"
    }
    wait "$reader"
    cmp "$sent" "$got" || fail "$device received other bytes than were sent"
    rm -f "$got"
}

# The raw MIDI device file of an ALSA hw:CARD,DEVICE[,SUBDEVICE] name.
rawmidi_file() {
    local card device
    IFS=, read -r card device _ <<<"${1#hw:}"
    echo "/dev/snd/midiC${card}D${device}"
}

# The sequencer address (client:port) of the first port whose name contains TEXT.
seq_address() {
    aconnect -l | awk -v text="$1" '
        $1 == "client" { client = $2; sub(/:$/, "", client) }
        /^ +[0-9]+ / && index($0, "\047" text) { print client ":" $1; exit }'
}

# The SysEx bytes aseqdump printed, its pieces joined, as one hex line.
dumped_sysex() {
    sed -n 's/^.*System exclusive *//p' "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

hex_of() {
    od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//' | tr a-f A-F
}

sequencer_has_all_of() {
    [ "$(dumped_sysex "$1")" = "$2" ]
}

# Someone (aseqdump, here) has subscribed to the port named NAME.
subscribed() {
    aconnect -l | awk -v name="'$1'" '
        /^client / || /^ +[0-9]+ \047/ { port = index($0, name) > 0; next }
        port && /Connecting To:/ { found = 1 }
        END { exit !found }'
}

check_clock() {
    local host now
    host=$(tr ' ' '\n' </proc/cmdline | sed -n 's/^real_stack.epoch=//p')
    now=$(date +%s)
    { [ "$now" -ge "$host" ] && [ "$now" -lt $((host + 600)) ]; } ||
        fail "the guest's clock says $(date -u), the host started it at $(date -u -d "@$host")"
    step "the guest's clock is the host's ($(date -u))"
}

connect_boot_pedal() {
    local start
    gadget_create pedal "Pivlen boot" 1 1
    start=$(milliseconds)
    gadget_bind pedal dummy_udc.0
    wait_for_seq_port "Pivlen boot MIDI 1" "$patience"
    step "\"Pivlen boot MIDI 1\" listed $(($(milliseconds) - start)) ms after the connection"
}

raw_both_ways() {
    local computer pedal_device
    computer=$(host_rawmidi "Pivlen boot MIDI 1")
    pedal_device=$(gadget_rawmidi pedal)
    { sysex 599 0 && sysex 6 100; } >/tmp/to-pedal.syx
    { sysex 599 64 && sysex 9 1; } >/tmp/to-computer.syx
    receive "$pedal_device" /tmp/to-pedal.syx amidi -p "$computer" -s /tmp/to-pedal.syx
    step "599 + 6 SysEx bytes from the computer's $computer reached the pedal's $pedal_device whole"
    receive "$(rawmidi_file "$computer")" /tmp/to-computer.syx \
        dd if=/tmp/to-computer.syx of="$pedal_device" status=none
    step "599 + 9 SysEx bytes from the pedal reached the computer's $computer whole"
}

# What a program using the sequencer (JUCE, Wine's winealsa) gets from the pedal.
sequencer_from_pedal() {
    local port dump dumper
    port=$(seq_address "Pivlen boot MIDI 1")
    [ -n "$port" ] || fail "no sequencer address for \"Pivlen boot MIDI 1\""
    dump=$(mktemp)
    aseqdump -p "$port" >"$dump" &
    dumper=$!
    until_deadline "aseqdump subscribed to $port" "$patience" subscribed "Pivlen boot MIDI 1"
    sysex 599 7 >/tmp/seq-from-pedal.syx
    dd if=/tmp/seq-from-pedal.syx of="$(gadget_rawmidi pedal)" status=none
    until_deadline "the sequencer delivering the SysEx" "$patience" \
        sequencer_has_all_of "$dump" "$(hex_of /tmp/seq-from-pedal.syx)" || {
        cat "$dump" >&2
        fail "the sequencer delivered other bytes than the pedal sent"
    }
    kill "$dumper"
    step "599 SysEx bytes from the pedal reached the sequencer's $port whole, in $(grep -c 'System exclusive' "$dump") events"
}

restart_pedal() {
    local start
    start=$(milliseconds)
    gadget_unbind pedal
    wait_for_no_seq_port "Pivlen boot" "$patience"
    gadget_set_product pedal "Pivlen"
    gadget_bind pedal dummy_udc.0
    wait_for_seq_port "Pivlen MIDI 1" "$patience"
    seq_port_absent "Pivlen boot" || fail "the boot-mode ports are still listed after the restart"
    step "restarted: \"Pivlen MIDI 1\" listed $(($(milliseconds) - start)) ms after the disconnection"
}

second_gadget() {
    gadget_create other "Other synth" 1 1
    gadget_bind other dummy_udc.1
    wait_for_seq_port "Other synth MIDI 1" "$patience"
    seq_port_listed "Pivlen MIDI 1" || fail "the pedal's ports left when a second device came"
    step "a second device on dummy_udc.1 is listed beside the pedal"
    gadget_remove other
    wait_for_no_seq_port "Other synth" "$patience"
}

wine_exit_codes() {
    local code start
    export WINEDEBUG=-all
    start=$(milliseconds)
    code=0
    setarch x86_64 --addr-no-randomize wine cmd /c exit 3 || code=$?
    [ "$code" -eq 3 ] || fail "wine cmd /c exit 3 ended with $code"
    step "wine cmd /c exit 3 gave 3 ($(($(milliseconds) - start)) ms, Wine's first start)"
    start=$(milliseconds)
    code=0
    setarch x86_64 --addr-no-randomize wine start /wait /unix \
        /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/cmd.exe /c exit 4 || code=$?
    [ "$code" -eq 4 ] || fail "wine start /wait /unix cmd.exe /c exit 4 ended with $code"
    step "wine start /wait /unix cmd.exe /c exit 4 gave 4 ($(($(milliseconds) - start)) ms)"
}

display_ready() {
    [ -s /tmp/display ]
}

xvfb_starts() {
    local server
    Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24 -displayfd 3 3>/tmp/display \
        >/tmp/xvfb.log 2>&1 &
    server=$!
    until_deadline "Xvfb ready" "$patience" display_ready || {
        cat /tmp/xvfb.log >&2
        fail "Xvfb did not start"
    }
    running "$server" || fail "Xvfb ended"
    step "Xvfb serves display :$(cat /tmp/display)"
    kill "$server"
}

check_clock
connect_boot_pedal
raw_both_ways
sequencer_from_pedal
restart_pedal
second_gadget
wine_exit_codes
xvfb_starts
step "all passed"
