cmake_minimum_required(VERSION 3.22)
# Fails when a winmm.dll (whatever its case) sits in one of the folders DIRS, where programs
# meant for users are built: Windows would load it in place of its own MIDI services.
# DIRS: the folders, separated by "|".
string(REPLACE "|" ";" DIRS "${DIRS}")
foreach(dir IN LISTS DIRS)
    file(GLOB found LIST_DIRECTORIES false "${dir}/*")
    foreach(file IN LISTS found)
        get_filename_component(name "${file}" NAME)
        string(TOLOWER "${name}" name)
        if(name STREQUAL "winmm.dll")
            message(FATAL_ERROR "${file}: a stand-in winmm.dll beside a program meant for users")
        endif()
    endforeach()
    message(STATUS "no winmm.dll in ${dir}")
endforeach()
