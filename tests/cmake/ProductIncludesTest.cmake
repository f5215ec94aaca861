# The product folders' include check (cmake/ProductIncludes.cmake), run as a script:
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> "-DPRODUCT_FOLDERS=app|midi|..."
#         -P ProductIncludesTest.cmake
# Over a made-up tree: a clean one lets the configure go on, and each forbidden include stops
# it naming the file and the line; then the same over this repository's own product folders.
cmake_minimum_required(VERSION 3.22)

if(CHECK_ONLY)
    # One configure's check, in a process of its own: a refusal ends it.
    include(${SOURCE_DIR}/cmake/ProductIncludes.cmake)
    string(REPLACE "|" ";" folders "${FOLDERS}")
    pivlen_check_product_includes("${ROOT}" "${folders}")
    message("no forbidden include")
    return()
endif()

include(${SOURCE_DIR}/cmake/ProductIncludes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptTest.cmake)

# Runs the check over ROOT's folders a and b in a process of its own; expected: the output's
# lines that must appear (all of them), or "no forbidden include" for a clean tree.
function(expect_check root)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DCHECK_ONLY=1 -DSOURCE_DIR=${SOURCE_DIR} -DROOT=${root}
            "-DFOLDERS=a|b" -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    foreach(expected IN LISTS ARGN)
        string(FIND "${output}" "${expected}" at)
        if(at EQUAL -1)
            fail("[${root}]: expected \"${expected}\" in: ${output}")
        endif()
    endforeach()
    if("no forbidden include" IN_LIST ARGN)
        if(NOT result EQUAL 0)
            fail("[${root}]: the configure stopped: ${output}")
        endif()
    elseif(result EQUAL 0)
        fail("[${root}]: the configure went on: ${output}")
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

set(clean_source "// Mentions of tools/ and tests/ in words do no harm:
// #include \"tools/emulator/PedalEmulator.h\" (commented out)
#include \"firmware/ImageLayout.h\"
#include \"midi/Midi.h\"
#include <juce_core/juce_core.h>
#include \"ownfolder/tools/Part.h\"
static const char* text = \"#include \\\"tests/support/Nothing.h\\\"\"; // [unbalanced
")

# A clean tree, with sub-folders and an include-like text that is no directive.
set(clean ${WORK_DIR}/clean)
file(REMOVE_RECURSE ${clean})
file(WRITE ${clean}/a/Part.cpp "${clean_source}")
file(WRITE ${clean}/a/sub/Part.h "${clean_source}")
file(WRITE ${clean}/b/Identity.h.in "${clean_source}")
# Folders the check is not asked about may include what they like.
file(WRITE ${clean}/tools/Tool.cpp "#include \"tools/emulator/PedalEmulator.h\"\n")
file(WRITE ${clean}/c/Other.cpp "#include \"tests/support/TestMain.h\"\n")
expect_check(${clean} "no forbidden include")

# One forbidden include a tree, in each kind of file and at each place: the file and the
# line are named.
set(cases
    "a/Part.cpp|#include \"tools/emulator/PedalEmulator.h\"|1"
    "a/Part.cpp|#include \"tests/support/UpdateRig.h\"|3"
    "a/Part.cpp|#include \"support/TestMain.h\"|9"
    "a/sub/Deep.h|  #  include <tools/emulator/PedalEmulator.h>|5"
    "b/Identity.h.in|#include \"tests/firmware/Data.h\"|8")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 file)
    list(GET fields 1 directive)
    list(GET fields 2 line)
    math(EXPR index "${index} + 1")
    set(root ${WORK_DIR}/faulty-${index})
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/a/Clean.cpp "${clean_source}")
    # The directive on the given line, after clean lines.
    set(text "")
    if(line GREATER 1)
        foreach(n RANGE 2 ${line})
            string(APPEND text "// line\n")
        endforeach()
    endif()
    file(WRITE ${root}/${file} "${text}${directive}\n${clean_source}")
    string(STRIP "${directive}" stripped)
    expect_check(${root} "${file}:${line}: ${stripped}")
endforeach()

# Every forbidden include of a file is named, each with its line.
set(root ${WORK_DIR}/faulty-several)
file(REMOVE_RECURSE ${root})
file(WRITE ${root}/b/Several.cpp "#include \"tools/A.h\"\n\n#include \"firmware/Fine.h\"\n\n\n"
    "#include \"tests/B.h\"\n#include \"support/C.h\"")
expect_check(${root}
    "b/Several.cpp:1: #include \"tools/A.h\""
    "b/Several.cpp:6: #include \"tests/B.h\""
    "b/Several.cpp:7: #include \"support/C.h\"")

# This repository's own product folders hold no forbidden include. The configure checks the
# same, but only when it runs: this also catches one written since.
string(REPLACE "|" ";" folders "${PRODUCT_FOLDERS}")
if(NOT folders)
    fail("no product folders given (PRODUCT_FOLDERS)")
endif()
pivlen_product_include_faults(${SOURCE_DIR} "${folders}" faults)
if(faults)
    fail("the product folders include from tools/ or tests/: ${faults}")
endif()

pivlen_end_script_test("product includes")
