# Warning flags for the project's own code (not for the JUCE module sources).
add_library(pivlen_warnings INTERFACE)
if(MSVC)
    target_compile_options(pivlen_warnings INTERFACE /W4 $<$<BOOL:${PIVLEN_WERROR}>:/WX>)
else()
    target_compile_options(pivlen_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
        $<$<BOOL:${PIVLEN_WERROR}>:-Werror>)
endif()
