#!/usr/bin/env bash
# Shows that a release is reproducible: builds the Windows program and its packages twice
# from this commit (HEAD; uncommitted changes are not in it), in two fresh clones in folders
# of different names, a minute apart and without the compiler cache, as scripts/release.sh
# builds them (preset windows-maker, SOURCE_DATE_EPOCH from the commit, unsigned), and
# compares the executable, the zip and the installer byte for byte. Prints their SHA-256.
# Not run by CI: it builds twice.
# Usage: scripts/reproducibility-check.sh [IMAGE VERSION BUILD_NUMBER]   (default: the stand-in)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
if [ $# -eq 3 ]; then
    export PIVLEN_RELEASE_IMAGE=$(realpath "$1") PIVLEN_RELEASE_VERSION=$2 PIVLEN_RELEASE_BUILD_NUMBER=$3
elif [ $# -ne 0 ]; then
    sed -n '8p' "$0" | sed 's/^# //' >&2
    exit 2
fi
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH CCACHE_DISABLE=1
unset PIVLEN_SIGNING_CERTIFICATE PIVLEN_SIGNING_PASSWORD

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivlen-reproducibility.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

build_in() {
    local dir=$1
    git clone -q "$repo" "$dir"
    git -C "$dir" checkout -q "$commit"
    (
        cd "$dir"
        cmake --preset windows-maker >/dev/null
        cmake --build --preset windows-maker --target PivlenUpdater >/dev/null
        PIVLEN_WINDOWS_BUILD=$dir/build/windows-maker scripts/package-windows.sh >/dev/null
    )
}

# What is compared, by its name in a build folder.
outputs() {
    local build=$1/build/windows-maker
    find "$build/app" -path '*_artefacts*' -name '*.exe'
    find "$build/packages" -maxdepth 1 -type f \( -name '*.zip' -o -name '*.exe' \)
}

echo "reproducibility: first build of $commit"
build_in "$scratch/first"
sleep 60
echo "reproducibility: second build, in another folder, a minute later"
build_in "$scratch/second-in-another-folder"

fault=0
while IFS= read -r first; do
    second=$scratch/second-in-another-folder${first#"$scratch/first"}
    name=$(basename "$first")
    if cmp -s "$first" "$second"; then
        echo "same      $(sha256sum "$first" | cut -d' ' -f1)  $name"
    else
        echo "DIFFERENT $name: $(cmp "$first" "$second" | head -1)"
        fault=1
    fi
done < <(outputs "$scratch/first")
exit $fault
