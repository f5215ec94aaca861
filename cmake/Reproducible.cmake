# The shipped programs come out byte for byte the same from the same commit and inputs,
# wherever and whenever they are built: the folders of the build are mapped out of what the
# compiler writes (__FILE__ in JUCE's logged assertions), and on Windows the linker writes no
# time stamp into the executable's header. The date the compiler gives __DATE__ and __TIME__
# comes from SOURCE_DATE_EPOCH when it is set (scripts/release.sh sets it to the commit's
# time). The Linux program ships from the Release configuration; its Debug builds keep their
# absolute paths, for debuggers and the sanitizers' reports. scripts/reproducibility-check.sh
# builds twice and compares.
if(WIN32 OR CMAKE_BUILD_TYPE STREQUAL "Release")
    add_compile_options(
        "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
        "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
endif()
if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
endif()
