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

# JUCE's juce_core reads __DATE__ and __TIME__ (Time::getCompilationDate), so a build folder
# used again for a later commit must compile it again, which the build tool does not do for a
# changed environment alone: the value is kept in a file its object depends on, rewritten only
# when it changes. Without it, scripts/release.sh in a folder of an earlier release shipped
# that release's date inside the program.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/source-date-epoch.txt CONTENT "$ENV{SOURCE_DATE_EPOCH}\n")
set_property(SOURCE ${JUCE_MODULES_DIR}/juce_core/juce_core.cpp APPEND PROPERTY OBJECT_DEPENDS
    ${CMAKE_BINARY_DIR}/source-date-epoch.txt)
