# shellcheck shell=bash
# USB-MIDI gadgets for a case in the real-stack guest, where this file is
# /usr/local/lib/real-stack/gadget.sh. A gadget is a USB device made by the guest's own kernel
# (configfs, one f_midi function) and connected to one of its virtual controllers
# (dummy_udc.0, dummy_udc.1); the guest's USB host side enumerates it with the real class
# driver, snd-usb-audio, and lists its ports in the ALSA sequencer as "<product> MIDI 1" (for
# its first port). The gadget's own side is an ALSA card named after the gadget, whose raw
# MIDI device a program reads and writes to be the device.
#
#   gadget_create NAME PRODUCT IN_PORTS OUT_PORTS
#                               makes the gadget, not connected. NAME is also the gadget
#                               side's ALSA card id (/proc/asound/NAME): at most 15 letters and
#                               digits, and unlike the computer side's card id (the product's
#                               last word: "boot" for "Pivlen boot"), or the card that comes
#                               second is renamed (NAME_1). IN_PORTS: the ports the device
#                               receives on (the computer's outputs); OUT_PORTS: those it sends
#                               on
#   gadget_bind NAME UDC        connects it to a controller (dummy_udc.0 or dummy_udc.1)
#   gadget_unbind NAME          disconnects it (its ports leave the sequencer)
#   gadget_set_product NAME TEXT
#                               the product string, which names the ports; the computer reads
#                               it when the gadget is next connected
#   gadget_rawmidi NAME         prints the gadget side's raw MIDI device (/dev/snd/midiC<N>D0);
#                               the card exists only while the gadget is connected and may get
#                               another number at each connection: ask after every bind
#   gadget_remove NAME          disconnects and deletes the gadget
#   wait_for_seq_port TEXT TIMEOUT_S
#                               waits until a sequencer port whose name contains TEXT is listed
#   wait_for_no_seq_port TEXT TIMEOUT_S
#                               waits until no sequencer port's name contains TEXT
#   host_rawmidi TEXT           prints the computer side's raw MIDI device (hw:C,D,S) whose
#                               name contains TEXT (for amidi -p)
#   wait_for_reader PID DEVICE TIMEOUT_S
#                               waits until process PID is blocked reading DEVICE: from then on
#                               what arrives there is kept (ALSA drops raw MIDI input that
#                               arrives before a reader's first read)
#
# A restart of the device by another program (a pedal emulator, say) goes through the same
# files under /sys/kernel/config/usb_gadget/NAME: write an empty line to UDC (disconnect),
# the new text to strings/0x409/product, then the controller's name (e.g. dummy_udc.0) to UDC
# again (connect). The controller a gadget is on is what UDC reads back.
#
# Each function returns non-zero with a message on stderr when it fails, so a case under
# set -e stops at the first fault.

gadget_root=/sys/kernel/config/usb_gadget

gadget_create() {
    local name=$1 product=$2 in_ports=$3 out_ports=$4 g
    g=$gadget_root/$name
    [[ $name =~ ^[A-Za-z0-9]{1,15}$ ]] || {
        echo "gadget_create: $name: a gadget's name is 1 to 15 letters and digits" >&2
        return 1
    }
    mkdir "$g" &&
        # The Linux Foundation's composite gadget ids: a device made here is never taken for
        # a product of any maker.
        echo 0x1d6b >"$g/idVendor" &&
        echo 0x0104 >"$g/idProduct" &&
        echo 0x0100 >"$g/bcdDevice" &&
        echo 0x0200 >"$g/bcdUSB" &&
        mkdir "$g/strings/0x409" &&
        echo "real-stack" >"$g/strings/0x409/manufacturer" &&
        echo "$product" >"$g/strings/0x409/product" &&
        echo "$name" >"$g/strings/0x409/serialnumber" &&
        mkdir "$g/configs/c.1" "$g/configs/c.1/strings/0x409" &&
        echo "MIDI" >"$g/configs/c.1/strings/0x409/configuration" &&
        mkdir "$g/functions/midi.$name" &&
        echo "$name" >"$g/functions/midi.$name/id" &&
        echo "$in_ports" >"$g/functions/midi.$name/in_ports" &&
        echo "$out_ports" >"$g/functions/midi.$name/out_ports" &&
        ln -s "$g/functions/midi.$name" "$g/configs/c.1/"
}

gadget_bind() {
    echo "$2" >"$gadget_root/$1/UDC"
}

gadget_unbind() {
    echo "" >"$gadget_root/$1/UDC"
}

gadget_set_product() {
    echo "$2" >"$gadget_root/$1/strings/0x409/product"
}

gadget_rawmidi() {
    local card
    card=$(readlink "/proc/asound/$1" 2>/dev/null) || {
        echo "gadget_rawmidi: no ALSA card $1 (is the gadget connected?)" >&2
        return 1
    }
    echo "/dev/snd/midiC${card#card}D0"
}

gadget_remove() {
    local g=$gadget_root/$1
    [ -d "$g" ] || return 0
    [ -z "$(cat "$g/UDC")" ] || gadget_unbind "$1" || return
    rm -f "$g/configs/c.1/midi.$1" &&
        rmdir "$g/configs/c.1/strings/0x409" "$g/configs/c.1" "$g/functions/midi.$1" \
            "$g/strings/0x409" "$g"
}

# The names of the sequencer's ports, one a line.
seq_port_names() {
    sed -n 's/^  Port *[0-9]* : "\(.*\)" (.*$/\1/p' /proc/asound/seq/clients
}

# until_deadline WHAT TIMEOUT_S COMMAND...: runs the command every 20 ms until it succeeds;
# fails with "WHAT: not so after TIMEOUT_S s" when the time (whole seconds) is up.
until_deadline() {
    local what=$1 timeout=$2 deadline
    deadline=$(($(date +%s%N) + timeout * 1000000000))
    shift 2
    until "$@"; do
        if [ "$(date +%s%N)" -ge $deadline ]; then
            echo "$what: not so after $timeout s" >&2
            return 1
        fi
        sleep 0.02
    done
}

seq_port_listed() {
    seq_port_names | grep -qF -- "$1"
}

seq_port_absent() {
    ! seq_port_listed "$1"
}

wait_for_seq_port() {
    until_deadline "a sequencer port named like \"$1\"" "$2" seq_port_listed "$1"
}

wait_for_no_seq_port() {
    until_deadline "no sequencer port named like \"$1\"" "$2" seq_port_absent "$1"
}

host_rawmidi() {
    local device
    device=$(amidi -l | awk -v text="$1" 'NR > 1 && index($0, text) { print $2; exit }')
    [ -n "$device" ] || {
        echo "host_rawmidi: no raw MIDI device named like \"$1\"" >&2
        return 1
    }
    echo "$device"
}

# Blocked in read(2) (system call 0 on x86-64) on a descriptor of DEVICE.
reading_device() {
    local pid=$1 device=$2 call fd
    read -r call fd _ <"/proc/$pid/syscall" 2>/dev/null || return
    [ "$call" = 0 ] && [ "$(readlink "/proc/$pid/fd/$((fd))")" = "$device" ]
}

wait_for_reader() {
    until_deadline "process $1 reading $2" "$3" reading_device "$1" "$2"
}
