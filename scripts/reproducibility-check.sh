#!/usr/bin/env bash
# Shows that a release is reproducible: builds the Windows program and its packages, and the
# Linux program and its Debian package, twice from this commit (HEAD; uncommitted changes are
# not in it), in two fresh clones in folders of different names, a minute apart and without
# the compiler cache, as scripts/release.sh builds them (presets windows-maker and
# release-maker, SOURCE_DATE_EPOCH from the commit, unsigned), and compares the executable,
# the zip, the installer, the Linux program and the .deb byte for byte. Prints their SHA-256
# and sizes.
# The two builders differ as two makers' machines do: the first has umask 022, UTC and the
# C.UTF-8 locale, the second umask 077, a time zone 14 hours ahead and the Turkish locale
# (its own case rules and collation; compiled into the scratch folder with localedef, or
# C.UTF-8 where that cannot be done, which the script says).
# Not run by CI: it builds twice.
# Usage: scripts/reproducibility-check.sh [IMAGE VERSION BUILD_NUMBER]   (default: the stand-in)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
if [ $# -eq 3 ]; then
    PIVLEN_RELEASE_IMAGE=$(realpath "$1")
    export PIVLEN_RELEASE_IMAGE PIVLEN_RELEASE_VERSION=$2 PIVLEN_RELEASE_BUILD_NUMBER=$3
elif [ $# -ne 0 ]; then
    sed -n 's/^# Usage: /Usage: /p' "$0" >&2
    exit 2
fi
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH CCACHE_DISABLE=1
unset PIVLEN_SIGNING_CERTIFICATE PIVLEN_SIGNING_PASSWORD

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pivlen-reproducibility.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The second builder's locale, compiled where only that builder looks for locales.
other_locale=tr_TR.UTF-8
other_locales=$scratch/locales
mkdir -p "$other_locales"
if ! localedef -i tr_TR -f UTF-8 "$other_locales/$other_locale" >/dev/null 2>&1; then
    echo "reproducibility: cannot compile the $other_locale locale (localedef); both builders use C.UTF-8" >&2
    other_locale=C.UTF-8
    other_locales=""
fi

# Clones and builds in dir under the given umask, time zone (POSIX TZ) and locale (from the
# folder locales when one is given); the clone is made under them too, so every file of the
# build is created with that umask.
build_in() {
    local dir=$1 mask=$2 zone=$3 locale=$4 locales=${5:-}
    echo "reproducibility: umask $mask, TZ=$zone, LC_ALL=$locale"
    (
        umask "$mask"
        # bash itself may warn that it cannot switch (it does not look in LOCPATH after its
        # start); the commands it starts run in the locale.
        if [ -n "$locales" ]; then
            export LOCPATH=$locales
        fi
        export TZ=$zone LANG=$locale LC_ALL=$locale
        git clone -q "$repo" "$dir"
        git -C "$dir" checkout -q "$commit"
        cd "$dir"
        cmake --preset windows-maker >/dev/null
        cmake --build --preset windows-maker --target PivlenUpdater >/dev/null
        PIVLEN_WINDOWS_BUILD=$dir/build/windows-maker scripts/package-windows.sh >/dev/null
        cmake --preset release-maker >/dev/null
        cmake --build --preset release-maker --target PivlenUpdater >/dev/null
        PIVLEN_LINUX_BUILD=$dir/build/release-maker scripts/package-linux.sh >/dev/null
    )
}

# What is compared, by its name in a build folder.
outputs() {
    local build=$1/build/windows-maker
    find "$build/app" -path '*_artefacts*' -name '*.exe'
    find "$build/packages" -maxdepth 1 -type f \( -name '*.zip' -o -name '*.exe' \)
    find "$1/build/release-maker/app" -path '*_artefacts/Release/*' -type f
    find "$1/build/release-maker/packages" -maxdepth 1 -type f -name '*.deb'
}

echo "reproducibility: first build of $commit"
build_in "$scratch/first" 022 UTC0 C.UTF-8
sleep 60
echo "reproducibility: second build, in another folder, a minute later"
build_in "$scratch/second-in-another-folder" 077 '<+14>-14' "$other_locale" "$other_locales"

fault=0
while IFS= read -r first; do
    second=$scratch/second-in-another-folder${first#"$scratch/first"}
    name=$(basename "$first")
    if cmp -s "$first" "$second"; then
        echo "same      $(sha256sum "$first" | cut -d' ' -f1)  $name ($(stat -c %s "$first") bytes)"
    else
        echo "DIFFERENT $name: $(cmp "$first" "$second" | head -1)"
        fault=1
    fi
done < <(outputs "$scratch/first")
exit $fault
