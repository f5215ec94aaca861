#!/usr/bin/env bash
# Builds the updater for Windows once (MinGW-w64 cross build, preset "windows": the
# optimised release configuration that ships) and runs its tests under Wine: the same unit
# and end-to-end tests as on Linux, as Windows executables, less those listed in
# scripts/windows/wine-exclusions.txt. Then checks the program's resources, makes the
# packages from the same build (scripts/package-windows.sh), proves the signing step and
# installs, runs and uninstalls the installer under Wine. Prints the time of each step.
# Usage: scripts/test-windows.sh [more ctest arguments, e.g. -L view]
# PIVLEN_WINDOWS_PRESET names another preset of the windows kind (scripts/release.sh uses
# windows-maker); its build folder is build/<preset>.
# shellcheck disable=SC2154 # the variables of package-info.sh, which CMake writes
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${PIVLEN_WINDOWS_PRESET:-windows}
export PIVLEN_WINDOWS_BUILD="$PWD/build/$preset"

export CCACHE_BASEDIR="$PWD"

# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh
# shellcheck source=scripts/lib/steps.sh
. scripts/lib/steps.sh
step_prefix=windows

# One ctest regex out of the exclusion list (a pattern a line; # starts a comment).
excluded_tests() {
    sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' scripts/windows/wine-exclusions.txt |
        paste -sd '|'
}

# The first Wine start sets up its prefix (some ten seconds): once, before the tests.
prepare_wine() {
    scripts/windows/wine-run.sh cmd /c exit 0
}

# Wine's server starts its service and desktop processes with the first program, and they
# keep that program's output open as long as the server lives. Under ctest that program's
# output is a pipe, so ctest waited for it to end until its time-out although the test had
# passed. Hence one server for the whole run, whose service processes are started here with
# their output going nowhere.
with_one_wine_server() {
    local status=0
    export WINEPREFIX=$PIVLEN_WINEPREFIX
    wineserver -w || return
    wineserver -p </dev/null >/dev/null 2>&1 || return
    prepare_wine </dev/null >/dev/null 2>&1 || return
    "$@" || status=$?
    wineserver -k || true
    return $status
}

run_tests() {
    timed "wine prefix" prepare_wine
    local exclude
    exclude=$(excluded_tests)
    timed "tests" with_one_wine_server \
        ctest --preset "$preset" ${exclude:+--exclude-regex "$exclude"} "$@"
    timed "install check" scripts/windows/install-check.sh \
        "$PIVLEN_WINDOWS_BUILD/packages/$package_name"-*-setup.exe
}

read_package_info() {
    # shellcheck source=/dev/null
    . "$PIVLEN_WINDOWS_BUILD/package-info.sh"
}

check_and_package() {
    read_package_info &&
        scripts/windows/check-resources.sh "$program" "$version" \
            "$firmware_version (build $firmware_build)" &&
        scripts/package-windows.sh &&
        scripts/windows/signing-check.sh
}

export PIVLEN_WINEPREFIX=${PIVLEN_WINEPREFIX:-$HOME/.cache/pivlen-wine}

# The part that needs the display runs in a second instance of this script on it.
if [ "${1:-}" = "--tests-on-display" ]; then
    shift
    read_package_info
    run_tests "$@"
    exit
fi

timed "setup" scripts/setup-windows.sh
timed "configure" without_stdout cmake --preset "$preset"
timed "build" cmake --build --preset "$preset"
timed "resources and packages" check_and_package
run_display "$0" --tests-on-display "$@"
