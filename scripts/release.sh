#!/usr/bin/env bash
# A maker's release of a new firmware, in one command: builds the Windows updater with the
# image, its version text and its build number compiled in (preset windows-maker, folder
# build/windows-maker), runs the Windows tests on that very build under Wine (among them the
# unmodified program updating the stand-in driver's pedal with this image and number), checks
# the program's resources, makes the zip and the installer, signs them when a certificate is
# given, installs the installer under Wine, and writes SHA256SUMS beside the packages.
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
    sed -n '9,17p' "$0" | sed 's/^# \{0,1\}//' >&2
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

packages=build/windows-maker/packages
(cd "$packages" && sha256sum -- *.zip *.exe >SHA256SUMS)

echo
echo "release: firmware ${2} (build ${3}) from ${1}"
echo "release: in $(realpath "$packages"):"
cat "$packages/SHA256SUMS"
for zip in "$packages"/*.zip; do
    unzip -l "$zip" | sed 's/^/    /'
done
