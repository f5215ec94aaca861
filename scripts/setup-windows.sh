#!/usr/bin/env bash
# Prepares a Debian 12 machine for the Windows cross build (the "windows" CMake preset):
# installs MinGW-w64, Wine and the other Debian packages, and builds the static Windows
# libraries Debian does not ship for MinGW (libjpeg, libpng, GoogleTest) into a cache
# outside the build tree. Idempotent and quiet: with everything in place it only checks.
#
# Cache: $PIVLEN_MINGW_CACHE (default ~/.cache/pivlen-mingw-deps); the libraries go to its
# prefix/ folder, which the toolchain file finds by the same default (or PIVLEN_MINGW_DEPS).
# They are rebuilt when this script, the cross compiler or the GoogleTest sources change.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${PIVLEN_MINGW_CACHE:-$HOME/.cache/pivlen-mingw-deps}
prefix=${PIVLEN_MINGW_DEPS:-$cache/prefix}
toolchain=$repo/cmake/toolchains/mingw-w64-x86_64.cmake

packages=(
    cmake ninja-build ccache pkg-config dpkg-dev
    juce-modules-source googletest
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev
    wine wine64
    xvfb xauth x11-utils imagemagick
    nsis icoutils zip unzip openssl osslsigncode
)

# quietly, install_missing_packages
# shellcheck source=scripts/lib/steps.sh
. "$repo/scripts/lib/steps.sh"
# shellcheck source=scripts/lib/packages.sh
. "$repo/scripts/lib/packages.sh"

log=$(mktemp)
trap 'rm -f "$log"' EXIT

cache_key() {
    {
        # Their contents, not their paths: every clone of the project shares the cache.
        cat "$0" "$toolchain" | sha256sum
        x86_64-w64-mingw32-g++-posix --version | head -n 1
        dpkg-query -W -f='${Version}\n' googletest libz-mingw-w64-dev
    } | sha256sum | cut -d' ' -f1
}

# The machine's own apt sources with source packages enabled: the same archives, suites and
# components (deb822 .sources files and classic one-line entries alike), as deb-src.
source_entries() {
    local apt_dir=$1 file
    : >"$apt_dir/sources.list"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/I' "$file" >"$apt_dir/parts/$(basename "$file")"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -En 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$file" >>"$apt_dir/sources.list"
    done
}

# Debian's sources through a private apt configuration, so that the machine's own apt
# sources stay as they are (and apt-get update elsewhere does not fetch source indexes).
fetch_sources() {
    local apt_dir=$cache/apt
    rm -rf "$apt_dir/parts"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
    source_entries "$apt_dir"
    local apt_opts=(
        -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
        -o "APT::Sandbox::User=root"
    )
    quietly "apt-get update (sources)" apt-get "${apt_opts[@]}" update -qq
    local package
    for package in libjpeg-turbo libpng1.6; do
        (cd "$1" && fetch_source "$package" "${apt_opts[@]}")
    done
}

# The newest version of a source package that the archive serves: an archive can list a
# version in its index whose files its pool does not (yet, or any more) hold.
fetch_source() {
    local package=$1 version
    shift
    for version in $(apt-cache "$@" showsrc "$package" | sed -n 's/^Version: //p' | sort -Vru); do
        apt-get "$@" source -qq "$package=$version" >"$log" 2>&1 && return 0
    done
    cat "$log" >&2
    echo "setup-windows: no version of the source package $package could be fetched" >&2
    exit 1
}

configure_cross() {
    local source=$1 build=$2
    shift 2
    quietly "configuring $(basename "$source")" cmake -S "$source" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPIVLEN_MINGW_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

# Only the static library and its headers: the command-line tools are not needed.
build_libjpeg() {
    local source build=$1/jpeg-build
    source=$(find "$1" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
    configure_cross "$source" "$build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    quietly "building libjpeg" cmake --build "$build" --target jpeg-static
    install -D -m 644 "$build/libjpeg.a" "$prefix/lib/libjpeg.a"
    install -m 644 -t "$prefix/include" "$source/jpeglib.h" "$source/jmorecfg.h" \
        "$source/jerror.h" "$source/jpegint.h" "$build/jconfig.h"
    # jconfig.h leaves out its boolean typedef once windows.h has declared one, but a reader
    # that wraps jpeglib.h in a namespace needs it there too: declare it always (the same
    # type windows.h uses; C++ and C11 accept the repeated identical typedef).
    local guard='#ifndef __RPCNDR_H__'
    grep -q "^$guard" "$prefix/include/jconfig.h" || {
        echo "setup-windows: jconfig.h has no boolean guard to lift" >&2
        exit 1
    }
    sed -i "s|^$guard.*|#if 1 /* boolean is declared even after windows.h */|" "$prefix/include/jconfig.h"
}

build_libpng() {
    local source build=$1/png-build
    source=$(find "$1" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
    configure_cross "$source" "$build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON
    quietly "building libpng" cmake --build "$build"
    quietly "installing libpng" cmake --install "$build"
}

build_googletest() {
    local build=$1/gtest-build
    configure_cross /usr/src/googletest "$build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
        -Dgtest_disable_pthreads=ON
    quietly "building googletest" cmake --build "$build"
    quietly "installing googletest" cmake --install "$build"
}

build_dependencies() {
    local key work
    key=$(cache_key)
    [ -f "$prefix/.pivlen-key" ] && [ "$(cat "$prefix/.pivlen-key")" = "$key" ] && return 0
    rm -rf "$prefix"
    mkdir -p "$prefix/include" "$prefix/lib"
    work=$(mktemp -d "$cache/work.XXXXXX")
    fetch_sources "$work"
    build_libjpeg "$work"
    build_libpng "$work"
    build_googletest "$work"
    rm -rf "$work"
    echo "$key" >"$prefix/.pivlen-key"
}

mkdir -p "$cache"
install_missing_packages "${packages[@]}"
build_dependencies
