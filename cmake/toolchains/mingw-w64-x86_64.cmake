# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour, which
# has std::thread and std::mutex). Test executables run under Wine.
#
# The static libjpeg, libpng and GoogleTest that Debian does not ship for MinGW are built by
# scripts/setup-windows.sh into PIVLEN_MINGW_DEPS (default ~/.cache/pivlen-mingw-deps/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PIVLEN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PIVLEN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PIVLEN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PIVLEN_MINGW_TRIPLE}-windres)

if(NOT DEFINED PIVLEN_MINGW_DEPS)
    if(DEFINED ENV{PIVLEN_MINGW_DEPS})
        set(PIVLEN_MINGW_DEPS "$ENV{PIVLEN_MINGW_DEPS}")
    else()
        set(PIVLEN_MINGW_DEPS "$ENV{HOME}/.cache/pivlen-mingw-deps/prefix")
    endif()
endif()
# try_compile projects load this file again without the cache: hand the value on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PIVLEN_MINGW_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${PIVLEN_MINGW_TRIPLE} ${PIVLEN_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages come from both sides: the host's JUCE package (its juceaide runs on the build
# machine) and the cross-built libraries.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# One self-contained .exe that needs only Windows' own DLLs: static runtime, and the
# static zlib rather than its DLL import library.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Wine runs the test executables for gtest discovery and ctest, through a wrapper that
# gives them their own Wine prefix and shows Windows debug output (JUCE's assertions).
get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run.sh ABSOLUTE)
