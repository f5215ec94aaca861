# The firmware identity's door (cmake/FirmwareIdentity.cmake), run as a script:
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> -DCXX=<C++ compiler> -P FirmwareIdentityTest.cmake
# Checks which pairs are taken and what the fault says, which identity a configure chooses
# with and without a maker's image, and that the generated header compiles to exactly the
# values given (the program, the emulated pedal and the stand-in driver read it from there).
cmake_minimum_required(VERSION 3.22)

if(CHOOSE_ONLY)
    # One configure's choice, in a process of its own: a refusal ends it.
    include(${SOURCE_DIR}/cmake/FirmwareIdentity.cmake)
    pivlen_choose_firmware_identity("${IMAGE}")
    message("chosen: ${PIVLEN_FIRMWARE_VERSION_TEXT}|${PIVLEN_FIRMWARE_BUILD_NUMBER_VALUE}")
    return()
endif()

include(${SOURCE_DIR}/cmake/FirmwareIdentity.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptTest.cmake)

# version | number | expected fault (a part of it), empty when the pair is good
set(pairs
    "1.0.05|268502100|"
    "v 2 [beta]|-1|"
    "x|0|"
    "x|2147483647|"
    "x|-2147483648|"
    "12345678901234567890123456789012|1|"
    "x|2147483648|does not fit a signed 32-bit number"
    "x|-2147483649|does not fit a signed 32-bit number"
    "x|9999999999|does not fit a signed 32-bit number"
    "x|12345678901|is not a decimal number"
    "x|0123|is not a decimal number"
    "x|-0|is not a decimal number"
    "x|+5|is not a decimal number"
    "x|0x10|is not a decimal number"
    "x| 5|is not a decimal number"
    "x||is not a decimal number"
    "|5|must be 1 to 32 characters long, not 0"
    "123456789012345678901234567890123|5|must be 1 to 32 characters long, not 33"
    "a\"b|5|may hold only printable ASCII"
    "a'b|5|may hold only printable ASCII"
    "a\\b|5|may hold only printable ASCII"
    "1.0\t5|5|may hold only printable ASCII"
    "1.0.5ä|5|may hold only printable ASCII"
    " 1.0|5|begins or ends with a space"
    "1.0 |5|begins or ends with a space")
foreach(pair IN LISTS pairs)
    string(REPLACE "|" ";" fields "${pair};")
    list(GET fields 0 version)
    list(GET fields 1 number)
    list(GET fields 2 expected)
    pivlen_firmware_identity_fault("${version}" "${number}" fault)
    if(expected STREQUAL "" AND NOT fault STREQUAL "")
        fail("[${version}] [${number}] refused: ${fault}")
    elseif(NOT expected STREQUAL "" AND NOT fault MATCHES "${expected}")
        fail("[${version}] [${number}]: expected a fault with \"${expected}\", got \"${fault}\"")
    endif()
endforeach()

# A configure's choice: image given or not | version | number | expected output (a part)
set(choices
    "|||chosen: 1.0.04|268502092"
    "||-|chosen: 1.0.04|268502092"
    "|2.0.1|300000001|chosen: 2.0.1|300000001"
    "maker.syx|2.0.1|300000001|chosen: 2.0.1|300000001"
    "maker.syx|||PIVLEN_FIRMWARE_IMAGE is set, but not the firmware's identity"
    "maker.syx|2.0.1||give both or neither"
    "|2.0.1||give both or neither"
    "||300000001|give both or neither"
    "maker.syx|2.0.1|3e8|is not a decimal number")
foreach(choice IN LISTS choices)
    string(REPLACE "|" ";" fields "${choice}")
    list(GET fields 0 image)
    list(GET fields 1 version)
    list(GET fields 2 number)
    list(SUBLIST fields 3 -1 expected)
    list(JOIN expected "|" expected)
    if(number STREQUAL "-")
        set(number "")
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DCHOOSE_ONLY=1 -DSOURCE_DIR=${SOURCE_DIR} -DIMAGE=${image}
            -DPIVLEN_FIRMWARE_VERSION=${version} -DPIVLEN_FIRMWARE_BUILD_NUMBER=${number}
            -P ${CMAKE_CURRENT_LIST_FILE}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REPLACE "\n" " " output "${output}")
    string(REGEX REPLACE " +" " " output "${output}")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        fail("[${choice}]: expected \"${expected}\" in: ${output}")
    endif()
    if(expected MATCHES "^chosen" AND NOT result EQUAL 0)
        fail("[${choice}]: the configure stopped: ${output}")
    elseif(NOT expected MATCHES "^chosen" AND result EQUAL 0)
        fail("[${choice}]: the configure went on: ${output}")
    endif()
endforeach()

# The generated header holds exactly what was given, also at the edges of the range.
set(PIVLEN_DEMONSTRATION OFF)
set(PIVLEN_MANUFACTURER_ID_BYTES "0x00, 0x7F, 0x7D")
foreach(pair "2.3.4 [rc] #1|-2147483648" "1.0.04|268502092" "~|2147483647")
    string(REPLACE "|" ";" fields "${pair}")
    list(GET fields 0 PIVLEN_FIRMWARE_VERSION_TEXT)
    list(GET fields 1 PIVLEN_FIRMWARE_BUILD_NUMBER_VALUE)
    set(dir ${WORK_DIR}/identity)
    configure_file(${SOURCE_DIR}/firmware/ImageIdentity.h.in ${dir}/firmware/ImageIdentity.h
        @ONLY)
    file(WRITE ${dir}/check.cpp "#include \"firmware/ImageIdentity.h\"
#include <string_view>
static_assert(std::string_view(firmware::identity::version) == R\"(${PIVLEN_FIRMWARE_VERSION_TEXT})\");
static_assert(firmware::identity::buildNumber == ${PIVLEN_FIRMWARE_BUILD_NUMBER_VALUE}LL);
")
    execute_process(
        COMMAND ${CXX} -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I${dir} ${dir}/check.cpp
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("[${pair}]: the generated header does not hold the values: ${output}")
    endif()
endforeach()

pivlen_end_script_test("firmware identity")
