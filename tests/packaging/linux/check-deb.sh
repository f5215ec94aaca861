#!/usr/bin/env bash
# Checks a Debian package of the Linux updater from the outside, as a pedal owner's system
# gets it: exactly the program, the desktop entry, the icons and the read-me (with its
# copyright file), nothing of the tests or the tools; owned by root with fixed modes; the
# program the stripped Release build of the plain application; the desktop entry valid and
# pointing at the program and the icon; every icon at its size; the read-me filled in for this
# firmware; the control file with the dependencies dpkg-shlibdeps works out. Prints every
# fault found, one a line, and fails when there is one.
# Names, versions and the edition come from the package-info.sh of the build it was made from.
# Usage: tests/packaging/linux/check-deb.sh PACKAGE.deb BUILD_DIR
# shellcheck disable=SC2154 # the variables of package-info.sh, which CMake writes
set -euo pipefail

[ $# -eq 2 ] || {
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
}
deb=$(realpath "$1")
# shellcheck source=/dev/null
. "$2/package-info.sh"

sizes=(16 22 24 32 48 64 128 256 512)
program=usr/bin/$deb_name
entry=usr/share/applications/$deb_name.desktop
doc=usr/share/doc/$deb_name
# What only a test, a tool or a Debug build has in it: the emulator and the in-memory ports,
# the stand-in winmm, GoogleTest, the watched updater's log, JUCE's leak detector.
test_only_marks='emulat|VirtualMidi|PedalEmulator|InMemory|winmm-pedal|gtest|testing::|PIVLEN_WATCH_LOG|Leaked objects detected'

faults=()
fault() {
    faults+=("$*")
}

expected_files() {
    local size
    echo "$program"
    echo "$entry"
    for size in "${sizes[@]}"; do
        echo "usr/share/icons/hicolor/${size}x$size/apps/$deb_name.png"
    done
    echo "usr/share/icons/hicolor/scalable/apps/$deb_name.svg"
    echo "$doc/README"
    echo "$doc/copyright"
}

# Every member of the data archive: its type and mode, owner, and path without "./".
members=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf - --numeric-owner |
    awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; sub(/^\.\/?/, "", path);
           sub(/\/$/, "", path); if (path != "") print $1, $2, path }')

check_files() {
    local listed expected
    listed=$(awk '$1 !~ /^d/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' <<<"$members" | LC_ALL=C sort)
    expected=$(expected_files | LC_ALL=C sort)
    [ "$listed" = "$expected" ] ||
        fault "files: $(diff <(echo "$expected") <(echo "$listed") | sed -n 's/^[<>] //p' | paste -sd ' ') (missing or extra)"
    awk '$1 !~ /^[d-]/ { print $3 }' <<<"$members" | grep -q . && fault "a link or a device in the package"
    local tooling
    tooling=$(grep -iE 'tests?/|tools/|emulat|gadget|watched|winmm|gtest' <<<"$listed" | paste -sd ' ' || true)
    [ -z "$tooling" ] || fault "a file of the tests or tools: $tooling"
}

check_modes() {
    local mode owner path
    while read -r mode owner path; do
        [ "$owner" = 0/0 ] || fault "$path is owned by $owner, not root"
        case $mode in
        d*) [ "$mode" = drwxr-xr-x ] || fault "folder $path has mode $mode" ;;
        *) if [ "$path" = "$program" ]; then
            [ "$mode" = -rwxr-xr-x ] || fault "the program has mode $mode"
        else
            [ "$mode" = -rw-r--r-- ] || fault "$path has mode $mode"
        fi ;;
        esac
    done <<<"$members"
}

check_program() {
    local file=$1/$program marks
    [ -f "$file" ] || return 0
    file -b "$file" | grep -q '^ELF 64-bit.*executable\|^ELF 64-bit.*pie' || fault "the program is no executable"
    readelf -S "$file" | grep -qE '\.(symtab|debug_info)' && fault "the program is not stripped"
    marks=$(grep -aoE "$test_only_marks" "$file" | sort -u | paste -sd ' ' || true)
    [ -z "$marks" ] || fault "the program has test, tool or Debug code in it ($marks)"
    return 0
}

entry_value() { # KEY
    sed -n "s/^$1=//p" "$root/$entry" | head -n 1
}

check_entry() {
    root=$1
    [ -f "$root/$entry" ] || return 0
    desktop-file-validate "$root/$entry" >/dev/null 2>&1 ||
        fault "the desktop entry is not valid: $(desktop-file-validate "$root/$entry" 2>&1 | head -n 1)"
    [ "$(entry_value Name)" = "$product_name" ] || fault "the desktop entry's name is '$(entry_value Name)'"
    if [ "$(entry_value Exec)" != "$deb_name" ] || [ ! -f "$root/usr/bin/$(entry_value Exec)" ]; then
        fault "the desktop entry starts '$(entry_value Exec)', not the packaged program"
    fi
    [ "$(entry_value Icon)" = "$deb_name" ] || fault "the desktop entry's icon is '$(entry_value Icon)'"
    [ "$(entry_value Terminal)" = false ] || fault "the desktop entry opens a terminal"
}

check_icons() {
    local root=$1 size png
    for size in "${sizes[@]}"; do
        png=$root/usr/share/icons/hicolor/${size}x$size/apps/$deb_name.png
        [ -f "$png" ] || continue
        file -b "$png" | grep -q "^PNG image data, $size x $size," ||
            fault "the ${size}x$size icon is $(file -b "$png" | cut -d, -f1-2)"
    done
    png=$root/usr/share/icons/hicolor/scalable/apps/$deb_name.svg
    [ ! -f "$png" ] || grep -q '<svg' "$png" || fault "the scalable icon is no SVG"
}

check_readme() {
    local readme=$1/$doc/README
    [ -f "$readme" ] || return 0
    grep -q '@[A-Z_]*@' "$readme" && fault "the read-me has a placeholder left: $(grep -o '@[A-Z_]*@' "$readme" | head -n 1)"
    tr '\n' ' ' <"$readme" | grep -qF "firmware version $firmware_version (build $firmware_build)" ||
        fault "the read-me does not name firmware $firmware_version (build $firmware_build)"
    if ! grep -qF -- "--autoupdate" "$readme" || ! grep -qE '^ *255 ' "$readme"; then
        fault "the read-me does not tell factory scripts about --autoupdate and 255"
    fi
    grep -qF "audio" "$readme" || fault "the read-me does not tell about MIDI access without a desktop session"
    if [ "$edition" = demonstration ]; then
        grep -q DEMONSTRATION "$readme" || fault "the read-me of a demonstration build does not say so"
    else
        grep -q DEMONSTRATION "$readme" && fault "the read-me of a release build calls it a demonstration"
    fi
    return 0
}

field() { # NAME
    dpkg-deb -f "$deb" "$1" 2>/dev/null
}

check_control() {
    [ "$(field Package)" = "$deb_name" ] || fault "the package is named '$(field Package)'"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fault "the architecture is '$(field Architecture)'"
    [[ $(field Version) == "$version+firmware"* ]] || fault "the version '$(field Version)' is not the program's and the firmware's"
    [[ $(field Installed-Size) =~ ^[0-9]+$ ]] || fault "no Installed-Size"
    local depends library
    depends=$(field Depends)
    # One library the program links, one JUCE opens itself: both come from dpkg-shlibdeps.
    for library in libasound2 libc6 libx11-6 libxext6; do
        grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fault "Depends lacks $library: $depends"
    done
    # Nothing runs as root at installation or removal (a udev rule would be a file: above).
    grep -qE "(postinst|preinst|postrm|prerm|triggers)$" <(dpkg-deb --ctrl-tarfile "$deb" | tar -tf -) &&
        fault "the package runs scripts at installation or removal"
    return 0
}

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
check_files
check_modes
check_program "$unpacked"
check_entry "$unpacked"
check_icons "$unpacked"
check_readme "$unpacked"
check_control

if [ ${#faults[@]} -gt 0 ]; then
    printf 'check-deb: %s\n' "${faults[@]}"
    exit 1
fi
echo "check-deb: $(basename "$deb"): the program, the desktop entry, ${#sizes[@]} icons and the SVG, the read-me; nothing else"
