#!/usr/bin/env bash
# The Debian package's contents: check-deb.sh must pass the package as built and must fail,
# naming the fault, each copy of it that has one fault put in (a tool beside the program, an
# icon missing or at the wrong size, test code in the program, an unstripped program, another
# name or command in the desktop entry, a placeholder left in the read-me, a file not owned by
# root, a maintainer script, a dependency dpkg-shlibdeps gave dropped).
# Usage: tests/packaging/linux/contents-test.sh PACKAGE.deb BUILD_DIR
# shellcheck disable=SC2317 # the faults are called by name from the table
set -euo pipefail

[ $# -eq 2 ] || {
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
build=$(realpath "$2")
check=$here/check-deb.sh
name=$(dpkg-deb -f "$deb" Package)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivlen-contents-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The faults, each a function of the unpacked tree ($1), with the text check-deb must print.
tool_beside() { cp "$1/usr/bin/$name" "$1/usr/bin/gadget-pedal"; }
icon_missing() { rm "$1/usr/share/icons/hicolor/48x48/apps/$name.png"; }
icon_wrong_size() { cp "$1/usr/share/icons/hicolor/16x16/apps/$name.png" "$1/usr/share/icons/hicolor/64x64/apps/$name.png"; }
test_code() { printf 'PedalEmulator' >>"$1/usr/bin/$name"; }
unstripped() { printf 'int main(void) { return 0; }\n' | cc -x c -g - -o "$1/usr/bin/$name"; }
entry_renamed() { sed -i 's/^Name=.*/Name=Pivlen Watched Updater/' "$1/usr/share/applications/$name.desktop"; }
entry_elsewhere() { sed -i 's/^Exec=.*/Exec=pivlen-watched-updater/' "$1/usr/share/applications/$name.desktop"; }
readme_placeholder() { echo "@FIRMWARE_VERSION@" >>"$1/usr/share/doc/$name/README"; }
not_root() { chown 1000:1000 "$1/usr/share/doc/$name/README"; }
maintainer_script() { printf '#!/bin/sh\nexit 0\n' >"$1/DEBIAN/postinst" && chmod 0755 "$1/DEBIAN/postinst"; }
x11_dropped() { sed -i 's/ libx11-6,//' "$1/DEBIAN/control"; }

# name | fault | what check-deb prints
rows=(
    "a tool beside the program|tool_beside|usr/bin/gadget-pedal (missing or extra)"
    "an icon missing|icon_missing|48x48/apps/$name.png (missing or extra)"
    "an icon at the wrong size|icon_wrong_size|the 64x64 icon is PNG image data, 16 x 16"
    "test code in the program|test_code|the program has test, tool or Debug code in it (PedalEmulator)"
    "an unstripped program|unstripped|the program is not stripped"
    "the entry named otherwise|entry_renamed|the desktop entry's name is 'Pivlen Watched Updater'"
    "the entry starting another command|entry_elsewhere|the desktop entry starts 'pivlen-watched-updater'"
    "a placeholder in the read-me|readme_placeholder|the read-me has a placeholder left: @FIRMWARE_VERSION@"
    "a file not owned by root|not_root|usr/share/doc/$name/README is owned by 1000/1000, not root"
    "a maintainer script|maintainer_script|the package runs scripts at installation or removal"
    "a dependency dropped|x11_dropped|Depends lacks libx11-6"
)

failures=0
if output=$("$check" "$deb" "$build"); then
    echo "contents-test: the package as built passes"
else
    echo "contents-test: FAILED: the package as built: $output" >&2
    failures=$((failures + 1))
fi

for row in "${rows[@]}"; do
    IFS='|' read -r what fault expected <<<"$row"
    tree=$scratch/tree
    rm -rf "$tree"
    dpkg-deb -R "$deb" "$tree"
    "$fault" "$tree"
    owner=(--root-owner-group)
    [ "$fault" = not_root ] && owner=()
    dpkg-deb "${owner[@]}" -Znone --build "$tree" "$scratch/faulty.deb" >/dev/null
    status=0
    output=$("$check" "$scratch/faulty.deb" "$build") || status=$?
    if [ $status -ne 0 ] && grep -qF -- "$expected" <<<"$output"; then
        echo "contents-test: $what: caught"
    else
        echo "contents-test: FAILED: $what: check-deb ended with $status and printed: $output" >&2
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ]
