#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a throwaway Wine prefix of its own: installs
# it silently, checks what it installed (the program, its read-me and licence, the
# uninstaller, a Start-menu shortcut, the uninstall entry in the user's registry), runs the
# installed program ("--autoupdate" with no pedal must end with -1), uninstalls it silently
# and checks that nothing is left behind. Needs a display (Wine opens the window).
# With a picture path, also saves a picture of the installed program's window.
# What the installer must install and its uninstall key come from the package-info.sh of the
# windows build it was made from (build/windows, or PIVLEN_WINDOWS_BUILD).
# Usage: scripts/windows/install-check.sh installer.exe [picture.png]
# shellcheck disable=SC2154 # the variables of package-info.sh, which CMake writes
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/wine-paths.sh
. "$here/../lib/wine-paths.sh"
installer=$(realpath "$1")
picture=${2:+$(realpath -m "$2")}
build=${PIVLEN_WINDOWS_BUILD:-$here/../../build/windows}
if [ ! -f "$build/package-info.sh" ]; then
    echo "install-check: no package-info.sh in $build: build the windows preset" >&2
    exit 1
fi
# shellcheck source=/dev/null
. "$build/package-info.sh"
uninstall_key="HKCU\\$uninstall_key"
expected_files=$(printf '%s\n' "${package_files[@]}" "$uninstaller_name" | LC_ALL=C sort | paste -sd ' ')

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivlen-install-check.XXXXXX")
export PIVLEN_WINEPREFIX=$scratch/prefix WINEPREFIX=$scratch/prefix
cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "install-check: $*" >&2
    exit 1
}

wine_run() {
    "$here/wine-run.sh" "$@"
}

# Everything in the prefix's drive C: but Wine's own folder, the temporary files and the
# user's programs folder itself (a known folder of Windows, which a fresh Wine prefix does not
# have yet; what is in it counts).
snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . \( -path ./windows -o -path './users/*/Temp' \) -prune \
        -o ! -path './users/*/AppData/Local/Programs' -print | LC_ALL=C sort)
}

# Empty when there is no such value (reg's failure must not end the script under pipefail).
registry_value() {
    { wine_run reg query "$uninstall_key" /v "$1" 2>/dev/null || true; } | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

window_geometry() {
    xwininfo -name "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF }
        END { if (w > 1) printf "%sx%s+%s+%s", w, h, x, y }' || true
}

# On a virtual X server Wine's own top-level windows keep their first paint; inside a Wine
# desktop window the program's window is drawn as it is now, with its native title bar.
take_picture() {
    local program=$1 desktop="pivlen - Wine desktop" geometry="" tries
    wine_run explorer /desktop=pivlen,800x450 "$(windows_path "$program")" >/dev/null 2>&1 &
    for tries in $(seq 1 120); do
        geometry=$(window_geometry "$desktop")
        [ -n "$geometry" ] && break
        sleep 0.5
    done
    [ -n "$geometry" ] || fail "Wine opened no desktop window for the installed program"
    sleep 8 # the program's start, its window and its port search
    mkdir -p "$(dirname "$picture")"
    import -window root -crop "$geometry" +repage "$picture"
    echo "install-check: picture of the installed program: $picture"
    wineserver -k
    wait || true
}

wine_run cmd /c exit 0 >/dev/null 2>&1
wineserver -w
before=$(snapshot)

wine_run "$installer" /S || fail "the silent install failed"
wineserver -w

location=$(registry_value InstallLocation)
[ -n "$location" ] || fail "no uninstall entry in the registry after the install"
folder=$(unix_path "$location")
echo "install-check: installed into $location"
echo "install-check: uninstall entry: $(registry_value DisplayName), $(registry_value DisplayVersion), $(registry_value Publisher)"
installed=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | paste -sd ' ')
echo "install-check: installed files: $installed"
program=$folder/$program_name
[ "$installed" = "$expected_files" ] ||
    fail "the installer installed other files than the program, its texts and the uninstaller"
shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/*' -name '*.lnk')
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
echo "install-check: Start-menu shortcut: ${shortcut#"$WINEPREFIX"/}"

"$here/expect-exit-code.sh" -1 "$program" --autoupdate | tail -n 1
[ -z "$picture" ] || take_picture "$program"

wine_run "$folder/$uninstaller_name" /S || fail "the silent uninstall failed"
# The uninstaller runs on as a copy of itself in the temporary folder: wait for it.
wineserver -w

after=$(snapshot)
if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    fail "the uninstall left files behind (above)"
fi
if wine_run reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "the uninstall left its registry entry behind"
fi
echo "install-check: installed, ran (exit code -1 without a pedal), uninstalled; nothing left behind"
