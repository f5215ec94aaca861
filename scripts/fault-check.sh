#!/usr/bin/env bash
# Finds the test suite's blind spots: puts each one-line fault of tools/fault-check/faults.txt
# into a copy of the tree, one at a time, builds it there, runs the suite the fault names and
# reports every fault that no test caught. A fault's suite is the default (Linux) one: the
# default preset, its whole suite; or "winmm": the windows preset (MinGW), its tests labelled
# winmm under Wine (one wine server, on a virtual X server when there is no display, in the
# Wine prefix $PIVLEN_WINEPREFIX, default build/fault-check/wine). Not run by CI; a full run
# takes long.
# Usage: scripts/fault-check.sh [fault-id...]   (every fault of the list when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

source_root=$PWD
list=tools/fault-check/faults.txt
work=$source_root/build/fault-check
tree=$work/tree
logs=$work/logs

# shellcheck source=scripts/lib/run-display.sh
. scripts/lib/run-display.sh

export PIVLEN_WINEPREFIX=${PIVLEN_WINEPREFIX:-$work/wine}

die() {
    echo "fault-check: $*" >&2
    exit 2
}

# The list: blocks of "key: value" lines apart by blank lines, "#" lines are comments.
ids=() files=() originals=() replacements=() harms=() suites=()
read_list() {
    local line key value n=-1
    while IFS= read -r line || [ -n "$line" ]; do
        [[ -z "$line" || "$line" == \#* ]] && continue
        key=${line%%:*}
        value=${line#*:}
        value=${value# }
        case $key in
        id) n=$((n + 1)) ids[n]=$value files[n]="" originals[n]="" replacements[n]="" harms[n]="" suites[n]=default ;;
        file) files[n]=$value ;;
        line) originals[n]=$value ;;
        with) replacements[n]=$value ;;
        harm) harms[n]=$value ;;
        suite)
            case $value in
            default | winmm) suites[n]=$value ;;
            *) die "$list: unknown suite '$value' (default or winmm) in: $line" ;;
            esac
            ;;
        *) die "$list: unknown key '$key' in: $line" ;;
        esac
    done <"$list"
}

# How many lines of a file are exactly the given line, indentation included.
count_lines() {
    ORIGINAL=$2 awk '$0 == ENVIRON["ORIGINAL"] { n++ } END { print n + 0 }' "$1"
}

# Every fault must still fit the code: a line that moved or changed fails the whole run.
check_list() {
    local i count
    for i in "${!ids[@]}"; do
        [ -f "${files[i]}" ] || die "fault ${ids[i]}: no file ${files[i]}"
        [ -n "${originals[i]}" ] || die "fault ${ids[i]}: no line to replace"
        count=$(count_lines "${files[i]}" "${originals[i]}")
        [ "$count" = 1 ] || die "fault ${ids[i]}: its line occurs $count times in ${files[i]}, not once: update $list"
    done
}

# Copies the tracked and new files; a file is rewritten only when it differs, so that the
# incremental build rebuilds what changed and nothing else.
sync_tree() {
    mkdir -p "$tree"
    local file
    while IFS= read -r -d '' file; do
        [ -f "$file" ] || continue
        if ! cmp -s "$file" "$tree/$file"; then
            mkdir -p "$tree/$(dirname "$file")"
            cp "$file" "$tree/$file"
        fi
    done < <(git ls-files -z --cached --others --exclude-standard)
    # Files removed from the tree since the last copy go too (the build globs for sources).
    (cd "$tree" && find . -path ./build -prune -o -type f -print0) | while IFS= read -r -d '' file; do
        [ -e "${file#./}" ] || rm -- "$tree/$file"
    done
}

build_tree() {
    (cd "$tree" && nice -n 10 cmake --build --preset default) >"$1" 2>&1
}

test_tree() {
    (cd "$tree" && run_display nice -n 10 ctest --preset default --stop-on-failure) >"$1" 2>&1
}

# The whole suite, the tests of the faulted part (ctest label: its folder) first, so that a
# caught fault mostly ends within seconds.
test_tree_part_first() {
    local part=$2
    (cd "$tree" &&
        run_display nice -n 10 ctest --preset default --stop-on-failure --label-regex "^$part\$" &&
        run_display nice -n 10 ctest --preset default --stop-on-failure --label-exclude "^$part\$") >"$1" 2>&1
}

# The Windows suite's part for a winmm fault: the windows preset, and its tests labelled winmm
# under Wine, less those scripts/windows/wine-exclusions.txt leaves out, as
# scripts/test-windows.sh runs them.
windows_build_tree() {
    (cd "$tree" && nice -n 10 cmake --build --preset windows) >"$1" 2>&1
}

windows_test_tree() {
    (cd "$tree" && run_display "$tree/scripts/fault-check.sh" --winmm-tests-on-display) >"$1" 2>&1
}

# On the display: one wine server for the whole ctest run, its service processes started with
# their output going nowhere (see scripts/test-windows.sh: under ctest they would keep a
# passed test's output pipe open until its time-out).
winmm_tests_on_display() {
    local exclude status=0
    exclude=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' scripts/windows/wine-exclusions.txt |
        paste -sd '|')
    export WINEPREFIX=$PIVLEN_WINEPREFIX
    # The first start sets up the prefix (some ten seconds), under wine-run.sh's lock.
    scripts/windows/wine-run.sh cmd /c exit 0 </dev/null >/dev/null 2>&1 || return
    wineserver -w || return
    wineserver -p </dev/null >/dev/null 2>&1 || return
    scripts/windows/wine-run.sh cmd /c exit 0 </dev/null >/dev/null 2>&1 || return
    nice -n 10 ctest --preset windows --stop-on-failure --label-regex '^winmm$' \
        ${exclude:+--exclude-regex "$exclude"} || status=$?
    wineserver -k || true
    return $status
}

# The copy's tree, run by the copy's scripts (the same as the source tree's, synced).
if [ "${1:-}" = --winmm-tests-on-display ]; then
    winmm_tests_on_display
    exit
fi

part_of() {
    local path=${1#tools/}
    echo "${path%%/*}"
}

first_failed_test() {
    sed -n '/The following tests FAILED:/{n;p;q}' "$1" | sed -E 's/^[[:space:]]*[0-9]+ - //; s/ \(.*$//'
}

restore=""
restore_file() {
    # A plain copy gives the file a new time, so the next build compiles it again.
    if [ -n "$restore" ]; then
        cp "$work/original" "$tree/$restore"
        restore=""
    fi
}
trap restore_file EXIT

read_list
[ "${#ids[@]}" -gt 0 ] || die "$list holds no fault"
check_list

selected=()
if [ $# -eq 0 ]; then
    selected=("${!ids[@]}")
else
    for wanted in "$@"; do
        found=""
        for i in "${!ids[@]}"; do
            [ "${ids[i]}" = "$wanted" ] && found=$i
        done
        [ -n "$found" ] || die "no fault with id '$wanted' in $list"
        selected+=("$found")
    done
fi

# The suites the selected faults name: only those are built and run.
uses_default="" uses_winmm=""
for i in "${selected[@]}"; do
    case ${suites[i]} in
    default) uses_default=1 ;;
    winmm) uses_winmm=1 ;;
    esac
done

started=$SECONDS
# The copy's own paths are stripped from the compiler's input, and its build folder is not
# hashed, so the copy's build shares the cache with the source tree's build.
export CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=1
mkdir -p "$logs"
sync_tree
if [ -n "$uses_default" ]; then
    [ -f "$tree/build/default/build.ninja" ] || (cd "$tree" && nice -n 10 cmake --preset default >"$logs/configure.log" 2>&1) ||
        die "the copy does not configure: $logs/configure.log"
fi
if [ -n "$uses_winmm" ]; then
    # MinGW, Wine and the static Windows libraries (quiet once they are in place).
    scripts/setup-windows.sh >"$logs/setup-windows.log" 2>&1 ||
        die "the Windows build's tools are missing: $logs/setup-windows.log"
    [ -f "$tree/build/windows/build.ninja" ] || (cd "$tree" && nice -n 10 cmake --preset windows >"$logs/windows-configure.log" 2>&1) ||
        die "the copy's windows preset does not configure: $logs/windows-configure.log"
fi

# Without a clean suite on the unchanged copy, a failing test would count as a caught fault.
echo "fault-check: building and testing the unchanged copy in $tree"
if [ -n "$uses_default" ]; then
    build_tree "$logs/unchanged-build.log" || die "the unchanged copy does not build: $logs/unchanged-build.log"
    test_tree "$logs/unchanged-test.log" || die "the suite fails on the unchanged copy: $logs/unchanged-test.log"
fi
if [ -n "$uses_winmm" ]; then
    windows_build_tree "$logs/unchanged-windows-build.log" ||
        die "the unchanged copy's windows preset does not build: $logs/unchanged-windows-build.log"
    windows_test_tree "$logs/unchanged-winmm-test.log" ||
        die "the winmm tests fail on the unchanged copy: $logs/unchanged-winmm-test.log"
fi
echo "fault-check: unchanged copy built and passed in $((SECONDS - started)) s"

results=() caught=0 missed=0 unbuilt=0
for i in "${selected[@]}"; do
    id=${ids[i]} file=${files[i]} suite=${suites[i]} fault_start=$SECONDS
    cp "$tree/$file" "$work/original"
    restore=$file
    ORIGINAL=${originals[i]} REPLACEMENT=${replacements[i]} awk \
        '{ if ($0 == ENVIRON["ORIGINAL"]) print ENVIRON["REPLACEMENT"]; else print }' \
        "$work/original" >"$tree/$file"

    if [ "$suite" = winmm ]; then
        build=windows_build_tree
        run_suite=windows_test_tree
    else
        build=build_tree
        run_suite="test_tree_part_first"
    fi
    if ! $build "$logs/$id-build.log"; then
        result="did not build" detail="$logs/$id-build.log"
        unbuilt=$((unbuilt + 1))
    elif $run_suite "$logs/$id-test.log" "$(part_of "$file")"; then
        result="MISSED" detail=${harms[i]}
        missed=$((missed + 1))
    else
        result="caught" detail="by $(first_failed_test "$logs/$id-test.log")"
        caught=$((caught + 1))
    fi
    restore_file
    results+=("$(printf '%-34s %-13s %4ss  %s' "$id" "$result" $((SECONDS - fault_start)) "$detail")")
    echo "${results[-1]}"
done

# The last builds leave the copy unchanged again for the next run.
if [ -n "$uses_default" ]; then
    build_tree "$logs/restored-build.log" || die "the restored copy does not build: $logs/restored-build.log"
fi
if [ -n "$uses_winmm" ]; then
    windows_build_tree "$logs/restored-windows-build.log" ||
        die "the restored copy's windows preset does not build: $logs/restored-windows-build.log"
fi

echo
printf '%-34s %-13s %5s  %s\n' fault result time "caught by / harm left unnoticed / log"
printf '%s\n' "${results[@]}"
echo
echo "caught $caught, missed $missed, did not build $unbuilt, of ${#selected[@]} faults in $((SECONDS - started)) s"
[ "$missed" -eq 0 ]
