#!/usr/bin/env bash
# Installs the Debian packages the updater needs to build and test on Debian 12.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libgtest-dev libgmock-dev
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev
    libxrandr-dev libxcursor-dev libxcomposite-dev libfontconfig1-dev
    libpng-dev libjpeg-dev zlib1g-dev
    xvfb xauth x11-apps imagemagick xdotool fonts-dejavu-core
    clang libclang-rt-14-dev
    dpkg-dev librsvg2-bin desktop-file-utils
)

# shellcheck source=scripts/lib/steps.sh
. "$(dirname "$0")/lib/steps.sh"
# shellcheck source=scripts/lib/packages.sh
. "$(dirname "$0")/lib/packages.sh"

install_missing_packages "${packages[@]}"
