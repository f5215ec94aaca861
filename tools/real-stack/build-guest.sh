#!/usr/bin/env bash
# Builds the real-stack guest into a new folder DIR: rootfs.ext4 (Debian 12 minbase with the
# packages of guest-packages.txt, a Wine prefix made in advance and the files of guest/),
# vmlinuz and initrd.img (Debian's kernel and an initramfs that mounts the virtio-blk root),
# packages.txt (what was installed, at which versions). Downloaded packages are kept in
# DEB_CACHE for the next build. Needs root (debootstrap, chroot) and debootstrap and
# e2fsprogs; tools/real-stack/guest.sh build runs it when its cache has no guest for these
# inputs.
# Usage: tools/real-stack/build-guest.sh DIR DEB_CACHE
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/steps.sh
. "$here/../../scripts/lib/steps.sh"
step_prefix=real-stack

[ $# -eq 2 ] || {
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
}
dir=$1
debs=$(realpath -m "$2")
suite=bookworm

guest_packages() {
    sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$here/guest-packages.txt"
}

# The archive the host's apt uses for the suite (deb822 sources or classic lines).
host_mirror() {
    local mirror
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$suite" '
        function check() {
            if (!found && uri != "" && (" " suites " ") ~ (" " suite " ")) { found = 1; print uri }
        }
        /^[[:space:]]*$/ { check(); uri = ""; suites = ""; next }
        $1 == "URIs:" { uri = $2 }
        $1 == "Suites:" { $1 = ""; suites = $0 }
        END { check() }')
    [ -n "$mirror" ] || mirror=$(awk -v suite="$suite" '$1 == "deb" && $0 ~ " " suite " " {
            for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
        /etc/apt/sources.list 2>/dev/null)
    echo "${mirror:-http://deb.debian.org/debian}"
}

in_chroot() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

release_chroot() {
    local m
    for m in "$root/var/cache/apt/archives" "$root/proc"; do
        ! mountpoint -q "$m" || umount "$m"
    done
}

# No service is started by a package's installation (policy-rc.d).
prepare_chroot() {
    mkdir -p "$debs/apt/partial"
    mount -t proc proc "$root/proc" &&
        mount --bind "$debs/apt" "$root/var/cache/apt/archives" &&
        printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" &&
        chmod 755 "$root/usr/sbin/policy-rc.d"
}

apt_install() {
    in_chroot apt-get install -y -q --no-install-recommends "$@"
}

# The initramfs only has to mount the virtio-blk root: a short list of modules keeps it small.
# Written before the kernel's installation, which makes the initramfs.
configure_initramfs() {
    printf 'MODULES=list\nCOMPRESS=gzip\n' >"$root/etc/initramfs-tools/conf.d/real-stack" &&
        printf '%s\n' virtio_pci virtio_blk ext4 >>"$root/etc/initramfs-tools/modules"
}

# A Wine prefix made here, at the host's speed, spares every case Wine's first start (some 25
# s in the emulated guest, against 3 s with the prefix there). Wine copies its DLLs into the
# prefix; linked to Wine's own instead, they take no room in the image a second time.
make_wine_prefix() {
    in_chroot WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=" \
        setarch x86_64 --addr-no-randomize wineboot --init &&
        in_chroot wineserver --wait &&
        [ -f "$root/root/.wine/system.reg" ] &&
        in_chroot hardlink --ignore-time /usr/lib/x86_64-linux-gnu/wine /root/.wine/drive_c/windows
}

install_guest_files() {
    install -m 755 "$here/guest/init" "$root/usr/local/sbin/real-stack-init" &&
        install -D -m 644 "$here/guest/gadget.sh" "$root/usr/local/lib/real-stack/gadget.sh" &&
        echo real-stack >"$root/etc/hostname" &&
        rm -f "$root/usr/sbin/policy-rc.d" &&
        rm -rf "$root"/var/lib/apt/lists/* "$root"/var/cache/apt/*.bin \
            "$root"/usr/share/doc/* "$root"/usr/share/man/*
}

take_boot_files() {
    local kernels=("$root"/boot/vmlinuz-*) initrds=("$root"/boot/initrd.img-*)
    if [ ${#kernels[@]} -ne 1 ] || [ ${#initrds[@]} -ne 1 ] || [ ! -f "${initrds[0]}" ]; then
        echo "real-stack: expected one kernel and one initramfs in the guest's /boot" >&2
        return 1
    fi
    cp "${kernels[0]}" "$work/vmlinuz" && cp "${initrds[0]}" "$work/initrd.img"
}

# Room for what a case writes besides its tmpfs (Wine's prefix, mostly).
make_image() {
    local size
    size=$(($(du -sm "$root" | cut -f1) * 6 / 5 + 768))
    quietly "making the root file system" \
        mke2fs -q -t ext4 -L real-stack -d "$root" "$work/rootfs.ext4" "${size}M"
}

[ ! -e "$dir" ] || {
    echo "real-stack: $dir is there already" >&2
    exit 1
}
mapfile -t packages < <(guest_packages)
mkdir -p "$debs/debootstrap" "$(dirname "$dir")"
# Beside DIR, so that the finished guest moves into place at once.
work=$(mktemp -d "$(dirname "$dir")/.build.XXXXXX")
root=$work/root
trap 'release_chroot; rm -rf --one-file-system "$work"' EXIT

quietly "debootstrap" debootstrap --variant=minbase --cache-dir="$debs/debootstrap" \
    "$suite" "$root" "$(host_mirror)"
prepare_chroot
quietly "apt-get update" in_chroot apt-get update
quietly "installing initramfs-tools" apt_install initramfs-tools
configure_initramfs
quietly "installing ${packages[*]}" apt_install "${packages[@]}"
quietly "making the Wine prefix" make_wine_prefix
in_chroot dpkg-query -W >"$work/packages.txt"
install_guest_files
take_boot_files
release_chroot
make_image
rm -rf --one-file-system "$root"
chmod 755 "$work"
mv "$work" "$dir"
trap - EXIT
