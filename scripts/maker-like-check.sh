#!/usr/bin/env bash
# Shows that the suite holds for a maker's firmware, not only for the stand-in's: writes a
# maker-like image (build/maker-like-image), the stand-in with another identity in every
# message's header (manufacturer ID 00 21 7A, pedal id 0x1357), builds the maker-like preset
# with it (build/maker-like; version 2.1.07 and build number 285278471, both other than the
# stand-in's) and runs the whole default suite on that build. The image's layout is the
# stand-in's, so the build's own check (firmware/imagegen) passes it like a maker's.
# Not run by CI: it builds and runs the default suite a second time (see the README).
# Usage: scripts/maker-like-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh
# shellcheck source=scripts/lib/steps.sh
. scripts/lib/steps.sh

image_folder=build/maker-like-image

# The stand-in, written by the default build's imagegen (whatever image that build embeds,
# imagegen writes the stand-in's blocks; the header is rewritten below in any case).
write_standin() {
    cmake --preset default >/dev/null &&
        cmake --build --preset default --target imagegen >/dev/null &&
        build/default/firmware/imagegen/imagegen stand-in "$image_folder/stand-in.syx"
}

# Every message begins with 0xF0, the only 0xF0 of the image (its other bytes are 7-bit or
# 0xF7); the five bytes after it are the manufacturer ID and the pedal id.
write_maker_like() {
    LC_ALL=C perl -0777 -pe 's/\xF0[\x00-\x7F]{5}/\xF0\x00\x21\x7A\x13\x57/g' \
        "$image_folder/stand-in.syx" >"$image_folder/maker-like.syx"
}

build_and_test() {
    cmake --preset maker-like >/dev/null &&
        cmake --build --preset maker-like >/dev/null &&
        run_display ctest --preset maker-like
}

mkdir -p "$image_folder"
timed "writing the maker-like image" quietly "writing the stand-in" write_standin
write_maker_like
timed "building and testing the maker-like preset" build_and_test
