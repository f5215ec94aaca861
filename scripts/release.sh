#!/usr/bin/env bash
# A maker's release of a new firmware, in one command: builds the Windows updater with the
# image, its version text and its build number compiled in (preset windows-maker, folder
# build/windows-maker), runs the Windows tests on that very build under Wine (among them the
# unmodified program updating the stand-in driver's pedal with this image and number), checks
# the program's resources, makes the zip and the installer, signs them when a certificate is
# given, installs the installer under Wine; builds the Linux updater with the same inputs
# (preset release-maker, folder build/release-maker), makes its Debian package and checks its
# contents; and gathers the packages in build/downloads/ with their SHA256SUMS.
#
# Usage: scripts/release.sh IMAGE VERSION BUILD_NUMBER
#   IMAGE         the maker's firmware image (.syx), or "stand-in" for this project's
#                 stand-in image (a demonstration build no pedal answers)
#   VERSION       the firmware's version text, as the user is shown it (e.g. 1.0.05)
#   BUILD_NUMBER  the number the pedal reports once updated: the only number that confirms
#                 the update (a signed 32-bit decimal)
# Signing: PIVLEN_SIGNING_CERTIFICATE (a .pfx) and PIVLEN_SIGNING_PASSWORD, as
# scripts/package-windows.sh takes them; without them the packages are unsigned.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 3 ]; then
    sed -n '11,18p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
image=$1
if [ "$image" = stand-in ]; then
    image=""
elif [ ! -f "$image" ]; then
    echo "release: no such image file: $image" >&2
    exit 2
else
    image=$(realpath "$image")
fi

# The configure checks the version and the number and stops naming the fault.
export PIVLEN_RELEASE_IMAGE=$image
export PIVLEN_RELEASE_VERSION=$2
export PIVLEN_RELEASE_BUILD_NUMBER=$3
export PIVLEN_WINDOWS_PRESET=windows-maker
# The compiler's dates and the packed files' times are the commit's: reproducible.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
scripts/test-windows.sh

# shellcheck source=scripts/lib/steps.sh
. scripts/lib/steps.sh
linux_build=build/release-maker
timed "Linux configure" without_stdout cmake --preset release-maker
timed "Linux build" without_stdout cmake --build --preset release-maker --target PivlenUpdater
timed "Debian package" env PIVLEN_LINUX_BUILD="$PWD/$linux_build" scripts/package-linux.sh
timed "Debian package contents" tests/packaging/linux/contents-test.sh \
    "$linux_build"/packages/*.deb "$linux_build"

downloads=build/downloads
rm -rf "$downloads"
mkdir -p "$downloads"
cp build/windows-maker/packages/*.zip build/windows-maker/packages/*.exe \
    "$linux_build"/packages/*.deb "$downloads/"
(cd "$downloads" && sha256sum -- *.zip *.exe *.deb >SHA256SUMS)

echo
echo "release: firmware ${2} (build ${3}) from ${1}"
echo "release: in $(realpath "$downloads"):"
cat "$downloads/SHA256SUMS"
for zip in "$downloads"/*.zip; do
    unzip -l "$zip" | sed 's/^/    /'
done
for deb in "$downloads"/*.deb; do
    dpkg-deb -c "$deb" | sed 's/^/    /'
done
