#!/usr/bin/env bash
# The updater on a real USB-MIDI stack: each case boots the guest (tools/real-stack/guest.sh),
# where Linux's own class driver enumerates a USB gadget with the emulated pedal behind it,
# runs the updater unattended against it and judges what the pedal saw and how the program
# ended. Prints one row per case and a closing count.
# Usage: tests/real-stack/run-cases.sh LINUX_BUILD WINDOWS_BUILD [CASE...]
#   LINUX_BUILD    a Linux build folder with PivlenWatchedUpdater, gadget-pedal and
#                  test_real-stack built and the Debian package made in packages/
#                  (build/release; scripts/package-linux.sh)
#   WINDOWS_BUILD  a Windows build folder with PivlenWatchedUpdater built (build/windows);
#                  "-" runs no Windows case
#   CASE           the names of the cases to run (all when none is named)
set -euo pipefail
cd "$(dirname "$0")/../.."

[ $# -ge 2 ] || {
    sed -n '2,/^set/p' "$0" | sed -e '/^set/d' -e 's/^# \{0,1\}//' >&2
    exit 2
}
linux_build=$1 windows_build=$2
shift 2

# name | program | the pedal's flags | another device | exit code | what the pedal must hold
# Exit codes as a shell sees them: -1 reads 255.
cases=(
    "linux-boot|linux|--mode boot|no|0|image"
    "linux-normal|linux|--mode normal|no|255|nothing"
    "linux-never-back|linux|--mode boot --never-back|no|255|image"
    "linux-unplugged|linux|--mode boot --vanish-after-blocks 120|no|255|part"
    "linux-slow-restart|linux|--mode boot --restart-ms 8000|no|0|image"
    "linux-other-device|linux|--mode boot|yes|0|image"
    "linux-package|package|--mode boot|no|0|image"
    "windows-boot|windows|--mode boot|no|255|image"
    "windows-normal|windows|--mode normal|no|255|nothing"
)

# The pedal behind the gadget writes a block at once. Under emulation the guest's scheduling
# bunches what reaches the gadget's reader: on a loaded two-core host two blocks came 0.3 ms
# apart although the program sends them at least 40 ms apart, and the emulated pedal's 15 ms
# write lost one. That is the emulation, not the stack or the program; the pedal's own write
# time is the emulator's tests' business, and the gaps it saw are still in the table.
pedal_times="--write-ms 0"

work=$PWD/build/real-stack
# The Debian package's name, as the build that made it has it (app/resources/LinuxPackage.cmake).
deb_name=$(sed -n "s/^deb_name='\(.*\)'$/\1/p" "$linux_build/package-info.sh")
image_number=$(sed -n 's/.*(\(-\{0,1\}[0-9]*\)LL).*/\1/p' \
    "$linux_build/generated/firmware/ImageIdentity.h" | head -n 1)
image=$(sed -n 's/^PIVLEN_FIRMWARE_IMAGE:[A-Z]*=//p' "$linux_build/CMakeCache.txt")
[ -n "$image" ] || image=$linux_build/firmware/stand-in.syx
# The probe as documented: 0xF0, the image's manufacturer ID and pedal id (bytes 1 to 5 of its
# first message), the probe command 0x00, 0xF7.
probe="F0 $(od -An -tx1 -j1 -N5 "$image" | tr 'a-f' 'A-F' | xargs) 00 F7"

value() { # KEY FILE: the value of a "key value" line, empty when there is none
    sed -n "s/^$1 //p" "$2" 2>/dev/null | head -n 1
}

# What the pedal holds, judged from its report (tools/gadget-pedal): image (every block once,
# in order, byte for byte, and out of boot mode at the image's number, whether or not it came
# back), sent (every block arrived so, and it still runs another number), part (some blocks,
# not all), nothing (no firmware message reached it).
pedal_holds() { # REPORT
    local starts blocks whole
    starts=$(value start_updates "$1")
    blocks=$(value data_blocks_received "$1")
    whole=$(value image_whole_in_order "$1")
    if [ ! -f "$1" ]; then
        echo "no report"
    elif [ "${starts:-0}" -eq 0 ] && [ "${blocks:-0}" -eq 0 ]; then
        echo nothing
    elif [ "$whole" = 1 ] && [ "$(value installed_number "$1")" = "$image_number" ] &&
        [ "$(value boot_mode "$1")" = 0 ]; then
        echo image
    elif [ "$whole" = 1 ]; then
        echo sent
    elif [ "${blocks:-0}" -gt 0 ]; then
        echo part
    else
        echo unclear
    fi
}

# Every message another maker's device got is the probe (and it got at least one).
only_probes() { # REPORT
    local messages
    messages=$(sed -n 's/^message [0-9]* //p' "$1" 2>/dev/null)
    [ -n "$messages" ] && ! grep -qvxF "$probe" <<<"$messages"
}

run_case() { # NAME PROGRAM PEDAL OTHER
    local dir=$work/$1
    rm -rf "$dir"
    mkdir -p "$dir/programs" "$dir/out"
    cp tests/real-stack/guest-case.sh "$dir/case.sh"
    cp tools/real-stack/guest/gadget.sh "$dir/gadget.sh"
    cp "$linux_build/tools/gadget-pedal/gadget-pedal" "$dir/programs/"
    if [ "$2" = linux ]; then
        cp "$linux_build/tools/watched-updater/PivlenWatchedUpdater_artefacts/Release/Pivlen Watched Updater" \
            "$dir/programs/"
        [ "$1" = linux-boot ] && cp "$linux_build/tests/test_real-stack" "$dir/programs/"
    elif [ "$2" = package ]; then
        cp "$linux_build"/packages/*.deb "$dir/programs/"
    else
        cp "$windows_build/tools/watched-updater/PivlenWatchedUpdater_artefacts/Release/Pivlen Watched Updater.exe" \
            "$dir/programs/"
    fi
    {
        echo "CASE_PROGRAM=$2"
        echo "CASE_PEDAL='$pedal_times $3'"
        echo "CASE_OTHER_DEVICE=$4"
        [ "$1" = linux-boot ] && echo "CASE_ALSA_TEST=yes"
        [ "$2" = package ] && echo "CASE_PACKAGE=$deb_name"
        echo "CASE_PROGRAM_SECONDS=300"
    } >"$dir/case.env"
    local start=$SECONDS status=0
    tools/real-stack/guest.sh run "$dir" 420 >"$dir/out/guest.log" 2>&1 || status=$?
    case_seconds=$((SECONDS - start))
    return $status
}

# The package installed and removed cleanly, its program ran under a user who is not root and
# wrote nothing but its lock.
judge_package() { # OUT
    [ "$(cat "$1/package-install-exit" 2>/dev/null)" = 0 ] ||
        echo "dpkg -i failed (out/dpkg-install.log)"
    [ "$(cat "$1/package-remove-exit" 2>/dev/null)" = 0 ] || echo "dpkg -r failed (out/dpkg-remove.log)"
    local uid
    uid=$(cat "$1/program-uid" 2>/dev/null)
    if [ -z "$uid" ] || [ "$uid" = 0 ]; then
        echo "the program did not run as a user who is not root (uid '$uid')"
    fi
    if [ ! -f "$1/left-after-removal.txt" ] || [ -s "$1/left-after-removal.txt" ]; then
        echo "left after dpkg -r: $(head -c 300 "$1/left-after-removal.txt" 2>/dev/null | paste -sd ' ')"
    fi
    # JUCE's single-instance lock (an empty file in /var/tmp) is all the program may write.
    local wrote
    wrote=$(grep -v " /var/tmp/juceAppLock_[^/]*$" "$1/run-added.txt" 2>/dev/null | paste -sd ' ' || true)
    [ -z "$wrote" ] || echo "the run wrote more than its lock: $wrote"
    [ "$(cat "$1/package-status" 2>/dev/null)" = not-installed ] ||
        echo "dpkg still knows the package: $(cat "$1/package-status" 2>/dev/null)"
}

judge() { # NAME PROGRAM OTHER EXIT HOLDS: prints the problems, nothing when the case passed
    local dir=$work/$1 exit_code holds
    exit_code=$(cat "$dir/out/program-exit" 2>/dev/null || echo none)
    holds=$(pedal_holds "$dir/out/pedal-report")
    [ "$exit_code" = "$4" ] || echo "exit code $exit_code, expected $4"
    [ "$holds" = "$5" ] || echo "the pedal holds '$holds', expected '$5'"
    if [ "$3" = yes ] && ! only_probes "$dir/out/other-report"; then
        echo "the other device got more than probes, or none"
    fi
    if [ "$1" = linux-boot ] && [ "$(cat "$dir/out/alsa-test-exit" 2>/dev/null)" != 0 ]; then
        echo "test_real-stack failed (out/alsa-test.log)"
    fi
    if [ "$2" = package ]; then
        judge_package "$dir/out"
    fi
    case "$1" in
    *-normal)
        grep -qxF "Status: Device is not in boot mode" "$dir/out/watch.log" 2>/dev/null ||
            echo "the window never showed \"Status: Device is not in boot mode\""
        ;;
    esac
}

# The columns: the case, the program's exit code, the data blocks the pedal received, what it
# holds, the gaps between blocks as it saw them, its restarts, the device lines the window
# showed, the case's time (boot to power-off), and the problems found.
row_format='%-19s %4s %6s %-11s %-20s %8s  %-24s %5s  %s'
selected=("$@")
rows=() passed=0 failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r name program pedal other expected holds <<<"$row"
    if [ ${#selected[@]} -gt 0 ] && [[ " ${selected[*]} " != *" $name "* ]]; then
        continue
    fi
    [ "$program" = windows ] && [ "$windows_build" = - ] && continue
    echo "real-stack: $name ..."
    case_seconds=0
    problems=""
    run_case "$name" "$program" "$pedal" "$other" || problems="the guest failed ($work/$name/out/guest.log); "
    problems+=$(judge "$name" "$program" "$other" "$expected" "$holds" | paste -sd ';' -)
    report=$work/$name/out/pedal-report
    # The Debian package's program is the plain application: it writes no watch log.
    device=$({ sed -n 's/^Device: \(..*\)/\1/p' "$work/$name/out/watch.log" 2>/dev/null || true; } |
        paste -sd ',' -)
    # shellcheck disable=SC2059 # one format for the heading and the rows
    rows+=("$(printf "$row_format" "$name" \
        "$(cat "$work/$name/out/program-exit" 2>/dev/null || echo -)" \
        "$(value data_blocks_received "$report")" "$(pedal_holds "$report")" \
        "$(value block_gap_min_ms "$report")/$(value block_gap_median_ms "$report")/$(value block_gap_max_ms "$report")" \
        "$(value restarts "$report")" "${device:--}" "$case_seconds s" \
        "${problems:-ok}")")
    if [ -z "$problems" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done

echo
# shellcheck disable=SC2059
printf "$row_format\n" case exit blocks "pedal holds" "gaps ms min/med/max" restarts \
    "device shown" time result
printf '%s\n' "${rows[@]}"
echo
echo "real-stack: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
