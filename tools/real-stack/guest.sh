#!/usr/bin/env bash
# A qemu guest with a real USB-MIDI stack: Debian 12's kernel, its USB-MIDI class driver and
# ALSA, virtual USB controllers to connect USB-MIDI gadgets to, Wine and Xvfb. A case is a
# script run as root in the guest, which starts pristine every time.
# Usage: tools/real-stack/guest.sh build
#        tools/real-stack/guest.sh run SHARE_DIR [TIMEOUT_SECONDS]
#
# build  installs the host's packages and builds the guest (build-guest.sh) once into
#        ${PIVLEN_REAL_STACK_CACHE:-~/.cache/pivlen-real-stack}/<key>/, key being a hash of
#        build-guest.sh, guest-packages.txt and guest/; with the guest already there it only
#        says where it is. Needs root (debootstrap, chroot); runs itself through sudo
#        otherwise.
# run    boots the guest with SHARE_DIR shared read-write (at /share) and runs
#        SHARE_DIR/case.sh there (see guest/init), kills it after TIMEOUT_SECONDS (default
#        600). Writes SHARE_DIR/out/: case.log, exit-code, console.log (the serial console),
#        qemu.log. The guest has 3 GiB and as many processors as the host, 4 at most
#        (PIVLEN_REAL_STACK_CPUS sets another number). Returns the case's exit code, or when
#        the guest could not tell it: 250 no guest built for these inputs, 251 the guest did
#        not boot, 252 the case timed out, 253 the guest ended without an exit code.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source=scripts/lib/steps.sh
. "$repo/scripts/lib/steps.sh"
# shellcheck source=scripts/lib/packages.sh
. "$repo/scripts/lib/packages.sh"
step_prefix=real-stack

cache_root=${PIVLEN_REAL_STACK_CACHE:-$HOME/.cache/pivlen-real-stack}
host_packages=(qemu-system-x86 debootstrap e2fsprogs)

usage() {
    sed -n 's/^# Usage: //p; s/^#        \(tools\/.*\)/\1/p' "$0" >&2
    exit 2
}

# What makes the guest, by content and by name relative to here: every clone shares the cache.
guest_key() {
    (cd "$here" && sha256sum build-guest.sh guest-packages.txt guest/*) | sha256sum | cut -c1-16
}

# Guests take some 2 GB each: those of other inputs go once no run has used them for three
# days (not at once: clones at different commits share the cache; their downloads stay).
remove_unused_guests() {
    local d
    for d in "$cache_root"/*; do
        if [[ $(basename "$d") =~ ^[0-9a-f]{16}$ ]] && [ "$d" != "$1" ] &&
            [ -z "$(find "$d/used" -mtime -3 2>/dev/null)" ]; then
            rm -rf --one-file-system "$d"
        fi
    done
}

build() {
    [ $# -eq 0 ] || usage
    local dir
    dir=$cache_root/$(guest_key)
    if [ ! -f "$dir/rootfs.ext4" ]; then
        if [ "$(id -u)" -ne 0 ]; then
            exec sudo PIVLEN_REAL_STACK_CACHE="$cache_root" "$0" build
        fi
        install_missing_packages "${host_packages[@]}"
        mkdir -p "$cache_root"
        # One build at a time; a second one waiting here finds the first one's guest.
        exec 9>"$cache_root/.build.lock"
        flock 9
        if [ ! -f "$dir/rootfs.ext4" ]; then
            timed "cold guest build" "$here/build-guest.sh" "$dir" "$cache_root/debs"
            touch "$dir/used"
            remove_unused_guests "$dir"
        fi
    fi
    echo "real-stack: guest in $dir"
}

# What became of the guest, from what it left in the share; returns run's exit code.
outcome() {
    local out=$1 qemu_status=$2 timeout=$3 code
    if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
        if [ -f "$out/started" ]; then
            echo "real-stack: the case timed out after $timeout s (killed)" >&2
            return 252
        fi
        echo "real-stack: the guest did not boot within $timeout s (killed)" >&2
        return 251
    fi
    if [ ! -f "$out/started" ]; then
        echo "real-stack: the guest did not boot (qemu ended with $qemu_status)" >&2
        return 251
    fi
    code=$(cat "$out/exit-code" 2>/dev/null) || code=
    if ! [[ $code =~ ^[0-9]+$ ]]; then
        echo "real-stack: the guest ended without the case's exit code (qemu ended with $qemu_status)" >&2
        return 253
    fi
    return "$code"
}

run() {
    { [ $# -ge 1 ] && [ $# -le 2 ]; } || usage
    local share timeout=${2:-600} dir out start status=0 code=0 cpus
    cpus=${PIVLEN_REAL_STACK_CPUS:-$(nproc)}
    [ "$cpus" -le 4 ] || cpus=4
    [[ $timeout =~ ^[0-9]+$ ]] || usage
    share=$(realpath "$1")
    [ -f "$share/case.sh" ] || {
        echo "real-stack: no case.sh in $share" >&2
        exit 2
    }
    dir=$cache_root/$(guest_key)
    [ -f "$dir/rootfs.ext4" ] || {
        echo "real-stack: no guest built for these inputs in $dir: run tools/real-stack/guest.sh build" >&2
        exit 250
    }
    touch "$dir/used" 2>/dev/null || true
    out=$share/out
    rm -rf "$out"
    mkdir -p "$out"
    start=$SECONDS
    # TCG: a KVM guest hangs on these machines. SMAP off: with it, the guest kernel killed
    # Wine's processes. No more virtual processors than the host's: on two cores the smoke
    # case took 22 s with four, 17 s with two (41 s and 33 s with two other busy processes).
    # The RTC follows the host's clock from the host's time.
    timeout -k 10 "$timeout" qemu-system-x86_64 \
        -nodefaults -no-user-config -display none -no-reboot \
        -machine q35 -accel tcg,thread=multi -smp "$cpus" -cpu max,-smap -m 3G \
        -rtc base=utc,clock=host \
        -kernel "$dir/vmlinuz" -initrd "$dir/initrd.img" \
        -append "root=/dev/vda rw fsck.mode=skip console=ttyS0 panic=-1 init=/usr/local/sbin/real-stack-init real_stack.epoch=$(date +%s)" \
        -drive "file=$dir/rootfs.ext4,format=raw,if=virtio,snapshot=on" \
        -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" \
        -serial "file:$out/console.log" \
        2>"$out/qemu.log" || status=$?
    outcome "$out" "$status" "$timeout" || code=$?
    echo "real-stack: the guest ran for $((SECONDS - start)) s, exit code $code"
    if [ "$code" -ge 250 ]; then
        echo "real-stack: the console's end ($out/console.log):" >&2
        tail -n 20 "$out/console.log" >&2 || true
        cat "$out/qemu.log" >&2 || true
    fi
    return "$code"
}

case ${1:-} in
build) shift && build "$@" ;;
run) shift && run "$@" ;;
*) usage ;;
esac
