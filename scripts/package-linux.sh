#!/usr/bin/env bash
# Makes the Debian package of the Linux updater from a Release build (the stripped, optimised
# program of the release preset, or of release-maker for a maker's firmware), with Debian's
# own tools, into BUILD/packages/:
#   PivlenFirmwareUpdater-<version>-firmware-<firmware>[-demonstration]-linux-<arch>.deb
# (<firmware> as the Windows packages spell it). The package, pivlen-firmware-updater, holds:
#   /usr/bin/pivlen-firmware-updater                               the program
#   /usr/share/applications/pivlen-firmware-updater.desktop        the menu entry
#   /usr/share/icons/hicolor/<N>x<N>/apps/pivlen-firmware-updater.png   the icon, drawn from
#                      app/resources/icon.svg at the sizes desktops look for, and the SVG itself
#                      under scalable/
#   /usr/share/doc/pivlen-firmware-updater/README, copyright       the pedal owners' read-me
# and nothing else: the script refuses a program with test-only code in it. Its Depends are
# worked out by dpkg-shlibdeps, both for the libraries the program links and for those the
# JUCE framework opens itself at run time (below). It needs no root rights to run and brings
# no udev rule: the desktop session gives its user the MIDI ports.
#
# The package is reproducible: every file carries the commit's time (SOURCE_DATE_EPOCH, as
# dpkg-deb's own members do), fixed modes whatever the builder's umask, root as its owner
# (dpkg-deb --root-owner-group: no fakeroot, no root), and xz on one thread, so that the
# machine's number of cores does not shape the archive.
# Usage: scripts/package-linux.sh   (after cmake --build --preset release --target PivlenUpdater;
#        PIVLEN_LINUX_BUILD names another build folder, PIVLEN_PACKAGE_DIR another output folder)
# shellcheck disable=SC2154 # the variables of package-info.sh, which CMake writes
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${PIVLEN_LINUX_BUILD:-$repo/build/release}
out=${PIVLEN_PACKAGE_DIR:-$build/packages}
templates=$repo/packaging/linux

fail() {
    echo "package-linux: $*" >&2
    exit 1
}

for tool in dpkg-deb dpkg-shlibdeps rsvg-convert desktop-file-validate cc; do
    command -v "$tool" >/dev/null || fail "no $tool: run scripts/setup.sh"
done
[ -f "$build/package-info.sh" ] ||
    fail "no Linux build in $build: cmake --preset release && cmake --build --preset release"
# The build's names, version and files (written by CMake: app/resources/LinuxPackage.cmake).
# shellcheck source=/dev/null
. "$build/package-info.sh"
[ "$build_type" = Release ] || fail "$build is a $build_type build: the package holds a Release build"
[ -f "$program" ] || fail "$program is missing: build the PivlenUpdater target"

# The sizes the freedesktop icon theme's hicolor folders hold for applications.
icon_sizes=(16 22 24 32 48 64 128 256 512)
# JUCE opens the X11 libraries itself (dlopen; juce_gui_basics/native/x11/
# juce_linux_X11_Symbols.h, juce_linux_XWindowSystem.cpp), so they are in no NEEDED entry of
# the program and dpkg-shlibdeps cannot see them there. It is shown a stand-in that links just
# these and works their dependencies out as for any binary. The window needs the first ones
# (X11 and Xext always; Xcursor, Xinerama and Xrandr as JUCE is built: its defaults); the
# screen-saver extension only keeps the screen on.
opened_required=(libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrandr.so.2)
opened_optional=(libXss.so.1)

# shellcheck source=scripts/lib/edition.sh
. "$repo/scripts/lib/edition.sh"
summary="firmware updater for the Pivlen guitar-effect pedal$edition_note"
architecture=$(dpkg --print-architecture)
firmware_tag=$(printf '%s' "$firmware_version" | tr -c 'A-Za-z0-9._-' '_')
base="$package_name-$version-firmware-$firmware_tag$edition_tag-linux-$architecture"
# Debian's version: the program's, then the firmware's, so that a newer firmware upgrades.
deb_version="$version+firmware$(printf '%s' "$firmware_version" | tr -c 'A-Za-z0-9.+~' '.')"
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivlen-package-linux.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# dpkg-shlibdeps reads debian/control and takes the folder above a binary that holds DEBIAN/
# for the package's root.
root=$scratch/debian/$deb_name
stand_in=$scratch/debian/opened-libraries

# fill TEMPLATE: the template with the package's names put in
fill() {
    local text
    text=$(<"$templates/$1")
    text=${text//@PRODUCT@/"$product_name"}
    text=${text//@COMPANY@/"$company_name"}
    text=${text//@PACKAGE@/"$deb_name"}
    text=${text//@COMMAND@/"$deb_name"}
    text=${text//@ICON@/"$deb_name"}
    text=${text//@VERSION@/"$version"}
    text=${text//@FIRMWARE_VERSION@/"$firmware_version"}
    text=${text//@FIRMWARE_BUILD@/"$firmware_build"}
    if [ -n "$readme_note" ]; then
        text=${text//@EDITION_NOTE@/"$readme_note"}
    else
        text=$(printf '%s\n' "$text" | sed '/^@EDITION_NOTE@$/d')
    fi
    printf '%s\n' "$text"
}

stage_files() {
    mkdir -p "$root/DEBIAN"
    install -D -m 0755 "$program" "$root/usr/bin/$deb_name"
    local comment="Install new firmware on the Pivlen guitar-effect pedal over USB"
    [ -z "$edition_tag" ] || comment="$comment (demonstration build)"
    fill desktop-entry.in | sed "s|@COMMENT@|$comment|" |
        install -D -m 0644 /dev/stdin "$root/usr/share/applications/$deb_name.desktop"
    desktop-file-validate "$root/usr/share/applications/$deb_name.desktop"
    local icons=$root/usr/share/icons/hicolor size
    for size in "${icon_sizes[@]}"; do
        mkdir -p "$icons/${size}x$size/apps"
        rsvg-convert -w "$size" -h "$size" -o "$icons/${size}x$size/apps/$deb_name.png" "$icon_svg"
    done
    install -D -m 0644 "$icon_svg" "$icons/scalable/apps/$deb_name.svg"
    fill README.txt | install -D -m 0644 /dev/stdin "$root/usr/share/doc/$deb_name/README"
    fill copyright.in | install -D -m 0644 /dev/stdin "$root/usr/share/doc/$deb_name/copyright"
}

# The marks of test-only code, as the Windows packages are checked for them.
test_only_marks='emulat|VirtualMidi|PedalEmulator|InMemory|winmm-pedal|gtest|testing::'

check_program() {
    local marks
    marks=$(grep -aoiE "$test_only_marks" "$root/usr/bin/$deb_name" | sort -u | paste -sd ' ' || true)
    [ -z "$marks" ] || fail "the program contains test-only code ($marks)"
}

# A shared object that needs exactly the given libraries and nothing else.
stand_in_for() { # NAME LIBRARY...
    local name=$1
    shift
    mkdir -p "$stand_in/DEBIAN"
    : | cc -x c -shared -nostdlib -o "$stand_in/$name.so" - -Wl,--no-as-needed "${@/#/-l:}"
}

# Prints "Depends<TAB>..." and "Recommends<TAB>..." as dpkg-shlibdeps works them out. Its
# warnings are shown but for the one the stand-ins earn by design (they use no symbol) and
# the one about the staging folder's layout, which dpkg-dev 1.21 gives for a binary under a
# folder with DEBIAN/ as well, and which says nothing about the dependencies.
work_out_dependencies() {
    stand_in_for required "${opened_required[@]}"
    stand_in_for optional "${opened_optional[@]}"
    printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$deb_name" "$deb_name" \
        >"$scratch/debian/control"
    local status=0
    (cd "$scratch" && dpkg-shlibdeps -O -dDepends -e "debian/$deb_name/usr/bin/$deb_name" \
        -e debian/opened-libraries/required.so -dRecommends -e debian/opened-libraries/optional.so \
        >shlibs.txt 2>shlibs.log) || status=$?
    grep -v -e "useless dependency if debian/opened-libraries/" \
        -e "binaries to analyze should already be installed" "$scratch/shlibs.log" >&2 || true
    [ $status -eq 0 ] || fail "dpkg-shlibdeps failed"
    sed -n 's/^shlibs:\(Depends\|Recommends\)=/\1\t/p' "$scratch/shlibs.txt"
}

# What dpkg-gencontrol would give: one KiB per started KiB of each file, one per folder.
installed_size() {
    find "$root" -mindepth 1 -printf '%y %s\n' |
        awk '{ total += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print total }'
}

write_control() {
    local depends recommends
    depends=$(sed -n 's/^Depends\t//p' "$scratch/dependencies.txt")
    recommends=$(sed -n 's/^Recommends\t//p' "$scratch/dependencies.txt")
    [ -n "$depends" ] || fail "dpkg-shlibdeps found no dependency"
    (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
        >"$root/DEBIAN/md5sums"
    fill control.in | sed -e "s|@DEB_VERSION@|$deb_version|" \
        -e "s|@ARCHITECTURE@|$architecture|" -e "s|@INSTALLED_SIZE@|$(installed_size)|" \
        -e "s|@DEPENDS@|$depends|" -e "s|@RECOMMENDS@|$recommends|" -e "s|@SUMMARY@|$summary|" \
        >"$root/DEBIAN/control"
    [ -n "$recommends" ] || sed -i '/^Recommends: $/d' "$root/DEBIAN/control"
}

# One mode for each kind of file and one time for all, whatever the builder's umask and clock.
fix_modes_and_times() {
    find "$root" -type d -exec chmod 0755 {} +
    find "$root" -type f -exec chmod 0644 {} +
    chmod 0755 "$root/usr/bin/$deb_name"
    find "$root" -exec touch -h -d "@$stamp" {} +
}

stage_files
check_program
work_out_dependencies >"$scratch/dependencies.txt"
write_control
fix_modes_and_times

mkdir -p "$out"
rm -f "$out/$package_name"-*-linux-*.deb
deb=$out/$base.deb
SOURCE_DATE_EPOCH=$stamp dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" "$deb" \
    >/dev/null
printf '%s  %s bytes\n' "$(basename "$deb")" "$(stat -c %s "$deb")"
