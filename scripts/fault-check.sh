#!/usr/bin/env bash
# Finds the test suite's blind spots: puts each one-line fault of tools/fault-check/faults.txt
# into a copy of the tree, one at a time, builds the default preset there, runs the default
# suite and reports every fault that no test caught. Not run by CI; a full run takes long.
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

die() {
    echo "fault-check: $*" >&2
    exit 2
}

# The list: blocks of "key: value" lines apart by blank lines, "#" lines are comments.
ids=() files=() originals=() replacements=() harms=()
read_list() {
    local line key value n=-1
    while IFS= read -r line || [ -n "$line" ]; do
        [[ -z "$line" || "$line" == \#* ]] && continue
        key=${line%%:*}
        value=${line#*:}
        value=${value# }
        case $key in
        id) n=$((n + 1)) ids[n]=$value files[n]="" originals[n]="" replacements[n]="" harms[n]="" ;;
        file) files[n]=$value ;;
        line) originals[n]=$value ;;
        with) replacements[n]=$value ;;
        harm) harms[n]=$value ;;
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

started=$SECONDS
# The copy's own paths are stripped from the compiler's input, and its build folder is not
# hashed, so the copy's build shares the cache with the source tree's build.
export CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=1
mkdir -p "$logs"
sync_tree
[ -f "$tree/build/default/build.ninja" ] || (cd "$tree" && nice -n 10 cmake --preset default >"$logs/configure.log" 2>&1) ||
    die "the copy does not configure: $logs/configure.log"

# Without a clean suite on the unchanged copy, a failing test would count as a caught fault.
echo "fault-check: building and testing the unchanged copy in $tree"
build_tree "$logs/unchanged-build.log" || die "the unchanged copy does not build: $logs/unchanged-build.log"
test_tree "$logs/unchanged-test.log" || die "the suite fails on the unchanged copy: $logs/unchanged-test.log"
echo "fault-check: unchanged copy built and passed in $((SECONDS - started)) s"

results=() caught=0 missed=0 unbuilt=0
for i in "${selected[@]}"; do
    id=${ids[i]} file=${files[i]} fault_start=$SECONDS
    cp "$tree/$file" "$work/original"
    restore=$file
    ORIGINAL=${originals[i]} REPLACEMENT=${replacements[i]} awk \
        '{ if ($0 == ENVIRON["ORIGINAL"]) print ENVIRON["REPLACEMENT"]; else print }' \
        "$work/original" >"$tree/$file"

    if ! build_tree "$logs/$id-build.log"; then
        result="did not build" detail="$logs/$id-build.log"
        unbuilt=$((unbuilt + 1))
    elif test_tree_part_first "$logs/$id-test.log" "$(part_of "$file")"; then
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

# The last build leaves the copy unchanged again for the next run.
build_tree "$logs/restored-build.log" || die "the restored copy does not build: $logs/restored-build.log"

echo
printf '%-34s %-13s %5s  %s\n' fault result time "caught by / harm left unnoticed / log"
printf '%s\n' "${results[@]}"
echo
echo "caught $caught, missed $missed, did not build $unbuilt, of ${#selected[@]} faults in $((SECONDS - started)) s"
[ "$missed" -eq 0 ]
