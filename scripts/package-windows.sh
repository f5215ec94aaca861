#!/usr/bin/env bash
# Makes the Windows packages of the updater from the windows build (the release executable
# that the Windows tests ran on), with Debian's tools, into build/windows/packages/:
#   PivlenFirmwareUpdater-<version>-firmware-<firmware>[-demonstration]-windows-x64.zip  zip
#   PivlenFirmwareUpdater-<version>-firmware-<firmware>[-demonstration]-windows-x64-setup.exe
# (<firmware>: the firmware's version text, with any character but letters, digits, '.', '-'
# and '_' turned into '_'). A build of the stand-in firmware image is a demonstration and says
# so in both names.
#
# Signing: when PIVLEN_SIGNING_CERTIFICATE names a PKCS#12 file (.pfx) and
# PIVLEN_SIGNING_PASSWORD holds its password, the executable and the installer are signed
# with osslsigncode (no time stamp). The password goes to osslsigncode through a pipe, never
# on a command line, and is never printed.
#
# The packages hold the program, its licence and the pedal owners' read-me, nothing else:
# the script refuses anything from the tests (DLLs, the emulator, the in-memory ports).
# Usage: scripts/package-windows.sh   (after cmake --build --preset windows; PIVLEN_PACKAGE_DIR
#        sets another output folder)
# shellcheck disable=SC2154 # the variables of package-info.sh, which CMake writes
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${PIVLEN_WINDOWS_BUILD:-$repo/build/windows}
out=${PIVLEN_PACKAGE_DIR:-$build/packages}

if [ ! -f "$build/package-info.sh" ]; then
    echo "package-windows: no windows build: cmake --preset windows && cmake --build --preset windows" >&2
    exit 1
fi
# The build's names, version and files, and what the packages hold (written by CMake:
# app/resources/WindowsResources.cmake).
# shellcheck source=/dev/null
. "$build/package-info.sh"
if [ ! -f "$program" ]; then
    echo "package-windows: $program is missing: build the windows preset" >&2
    exit 1
fi

# shellcheck source=scripts/lib/edition.sh
. "$repo/scripts/lib/edition.sh"
firmware_tag=$(printf '%s' "$firmware_version" | tr -c 'A-Za-z0-9._-' '_')
base="$package_name-$version-firmware-$firmware_tag$edition_tag-windows-x64"

staging=$out/$base
rm -rf "$staging" "$out/$package_name"-*
mkdir -p "$staging"

signing_requested() {
    [ -n "${PIVLEN_SIGNING_CERTIFICATE:-}" ] || [ -n "${PIVLEN_SIGNING_PASSWORD:-}" ]
}

sign() {
    "$repo/scripts/windows/sign-file.sh" "$1" "$product_name"
    echo "package-windows: signed $(basename "$1")"
}

# Windows' Notepad wants CRLF line ends.
crlf() {
    sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"
}

readme() {
    local text
    text=$(sed -e "s/@VERSION@/$version/" "$repo/packaging/windows/READ-ME.txt")
    text=${text//@FIRMWARE_VERSION@/"$firmware_version"}
    text=${text//@FIRMWARE_BUILD@/"$firmware_build"}
    if [ -n "$readme_note" ]; then
        text=${text//@EDITION_NOTE@/$readme_note}
    else
        text=$(printf '%s\n' "$text" | sed '/^@EDITION_NOTE@$/d')
    fi
    printf '%s\n' "$text"
}

# The marks of test-only code.
test_only_marks='emulat|VirtualMidi|PedalEmulator|InMemory|winmm-pedal|gtest|testing::'

check_contents() {
    local folder=$1 listed expected fault=0
    listed=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
    expected=$(printf '%s\n' "${package_files[@]}" | LC_ALL=C sort)
    if [ "$listed" != "$expected" ]; then
        echo "package-windows: the package would hold:" >&2
        printf '  %s\n' "$listed" >&2
        echo "package-windows: it may hold only: ${package_files[*]}" >&2
        fault=1
    fi
    if find "$folder" -iname '*.dll' -o -iname '*winmm*' -o -iname '*emulat*' | grep -q .; then
        echo "package-windows: a DLL or test-only file is in the package" >&2
        fault=1
    fi
    local marks
    marks=$(grep -aoiE "$test_only_marks" "$folder/$program_name" | sort -u | paste -sd ' ' || true)
    if [ -n "$marks" ]; then
        echo "package-windows: $program_name contains test-only code ($marks)" >&2
        fault=1
    fi
    if ! grep -q 'requestedExecutionLevel level="asInvoker"' "$folder/$program_name"; then
        echo "package-windows: $program_name has no application manifest" >&2
        fault=1
    fi
    return $fault
}

cp "$program" "$staging/$program_name"
crlf "$repo/LICENSE" "$staging/$licence_name"
readme >"$staging/readme.tmp"
crlf "$staging/readme.tmp" "$staging/$readme_name"
rm "$staging/readme.tmp"

if signing_requested; then
    if [ -z "${PIVLEN_SIGNING_CERTIFICATE:-}" ] || [ -z "${PIVLEN_SIGNING_PASSWORD:-}" ]; then
        echo "package-windows: signing needs both PIVLEN_SIGNING_CERTIFICATE and PIVLEN_SIGNING_PASSWORD" >&2
        exit 1
    fi
    sign "$staging/$program_name"
fi
check_contents "$staging"

# Every file packed carries one time, the commit's (or SOURCE_DATE_EPOCH), and one mode, not
# what the builder's umask left (0755 for the folder and the program, 0644 for the texts), and
# the zip lists them in one order in UTC: the same commit packs into the same bytes on any
# machine.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)}
chmod 0644 "$staging"/*
chmod 0755 "$staging" "$staging/$program_name"
touch -h -d "@$stamp" "$staging" "$staging"/*

# Portable zip: one folder named after the package.
(cd "$out" && find "$base" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$base.zip")

# Installer.
setup=$out/$base-setup.exe
# makensis has the uninstaller it writes into the installer signed as well.
uninstaller_signing=()
if signing_requested; then
    uninstaller_signing=("-DSIGN_FILE=$repo/scripts/windows/sign-file.sh")
fi
# In the C locale: makensis folds its keywords' case by the builder's locale, and under a
# Turkish one "/IfNDef" in NSIS's own MUI2.nsh is no keyword at all (dotted and dotless i).
LC_ALL=C makensis -V2 -NOCD "${uninstaller_signing[@]}" \
    "-DPRODUCT=$product_name" "-DCOMPANY=$company_name" "-DCOPYRIGHT=$copyright" \
    "-DVERSION=$version" "-DVERSION4=$version4" "-DEDITION_NOTE=$edition_note" \
    "-DPROGRAM=$staging/$program_name" "-DLICENSE=$staging/$licence_name" \
    "-DREADME=$staging/$readme_name" "-DEXE=$program_name" "-DLICENSE_NAME=$licence_name" \
    "-DREADME_NAME=$readme_name" "-DUNINSTALLER=$uninstaller_name" \
    "-DUNINSTALL_KEY=$uninstall_key" "-DICON=$icon" "-DOUTFILE=$setup" \
    "$repo/packaging/windows/installer.nsi" >/dev/null
if signing_requested; then
    sign "$setup"
fi

# What the zip holds, checked again from the zip itself.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$out/$base.zip" -d "$unpacked"
check_contents "$unpacked/$base"

rm -rf "$staging"
for package in "$out/$base.zip" "$setup"; do
    printf '%s  %s bytes\n' "$(basename "$package")" "$(stat -c %s "$package")"
done
