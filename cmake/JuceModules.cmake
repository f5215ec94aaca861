# The JUCE modules are compiled once, into one static library that the application, the
# tools and every test executable link. JUCE's own sources are not held to the project's
# warning rules.
add_library(juce_modules STATIC)

target_link_libraries(juce_modules
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_devices)

# JUCE's recommended flags build Debug with -g -O0. With MinGW that makes every inline
# function a section of its own and the GNU linker, the only one Debian's MinGW compiler
# drives, then needs many minutes for each executable; the Windows build therefore takes
# its flags (the release configuration that ships) from the windows preset alone.
if(NOT MINGW)
    target_link_libraries(juce_modules PUBLIC juce::juce_recommended_config_flags)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_libraries(juce_modules PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# Debian's JUCE reads images with the system libpng and libjpeg on every platform; on
# Windows nothing adds them for us, so the cross build links its static builds of them.
if(WIN32)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(juce_modules PRIVATE PNG::PNG JPEG::JPEG)
endif()

target_compile_definitions(juce_modules
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_ALSA=1
        JUCE_JACK=0
        # A release build (NDEBUG, JUCE_DEBUG off) keeps JUCE's assertions as one logged line,
        # "JUCE Assertion failure in ...", as JUCE's own tools ship: the tests run on the
        # executables that ship and still fail on it. It goes to the debugger's output only
        # (no logger is installed), never to a file. JUCE's leak detector stays a debug
        # facility: the Linux Debug build and LeakSanitizer check the same code for leaks.
        $<$<CONFIG:Release>:JUCE_LOG_ASSERTIONS=1>)

# Consumers see the module headers as system headers and the same definitions the modules
# were compiled with (JUCE_MODULE_AVAILABLE_*, JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED, ...).
target_include_directories(juce_modules SYSTEM
    INTERFACE $<TARGET_PROPERTY:juce_modules,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_modules
    INTERFACE $<TARGET_PROPERTY:juce_modules,COMPILE_DEFINITIONS>)
set_target_properties(juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN OFF)
