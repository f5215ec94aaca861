# The firmware's identity comes in beside its image: PIVLEN_FIRMWARE_VERSION is the version
# text the user is shown, PIVLEN_FIRMWARE_BUILD_NUMBER the number the pedal reports once the
# image is installed, which the update's verdict compares. A maker's image needs both; the
# stand-in has the values below unless both are given. Both are checked here, before anything
# is built, and end up in the generated firmware/ImageIdentity.h and in the version resource.
#
# pivlen_firmware_identity_fault() is used on its own by tests/cmake (cmake -P).

set(PIVLEN_STAND_IN_FIRMWARE_VERSION "1.0.04")
set(PIVLEN_STAND_IN_FIRMWARE_BUILD_NUMBER "268502092")

# Sets fault to the first fault of the pair, or to "" when both are good. The version is
# short printable ASCII text (it is shown, and written into C++, resource and shell sources,
# so no quote and no backslash); the number a signed 32-bit decimal.
function(pivlen_firmware_identity_fault version number fault)
    string(LENGTH "${version}" version_length)
    # The checks in order; the first that fails names the fault.
    set(found "")
    if(version_length EQUAL 0 OR version_length GREATER 32)
        set(found "PIVLEN_FIRMWARE_VERSION must be 1 to 32 characters long, not ${version_length}")
    elseif(NOT version MATCHES "^[] !#-&(-[^-~]+$")
        set(found "PIVLEN_FIRMWARE_VERSION \"${version}\" may hold only printable ASCII characters, without \", ' or \\")
    elseif(version MATCHES "^ " OR version MATCHES " $")
        set(found "PIVLEN_FIRMWARE_VERSION \"${version}\" begins or ends with a space")
    # At most ten digits, so that the range check below cannot overflow.
    elseif(NOT number MATCHES "^(0|-?[1-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?)$")
        set(found "PIVLEN_FIRMWARE_BUILD_NUMBER \"${number}\" is not a decimal number of at most ten digits (an optional minus sign, no leading zeros)")
    elseif(number GREATER 2147483647 OR number LESS -2147483648)
        set(found "PIVLEN_FIRMWARE_BUILD_NUMBER ${number} does not fit a signed 32-bit number (-2147483648 to 2147483647)")
    endif()
    set(${fault} "${found}" PARENT_SCOPE)
endfunction()

# Sets PIVLEN_FIRMWARE_VERSION_TEXT and PIVLEN_FIRMWARE_BUILD_NUMBER_VALUE in the caller,
# or stops the configure naming the fault.
function(pivlen_choose_firmware_identity maker_image)
    set(version "${PIVLEN_FIRMWARE_VERSION}")
    set(number "${PIVLEN_FIRMWARE_BUILD_NUMBER}")
    if(version STREQUAL "" AND number STREQUAL "")
        if(maker_image)
            message(FATAL_ERROR "PIVLEN_FIRMWARE_IMAGE is set, but not the firmware's identity: "
                "give its version text and build number as well, e.g. "
                "-DPIVLEN_FIRMWARE_VERSION=1.0.05 -DPIVLEN_FIRMWARE_BUILD_NUMBER=268502100")
        endif()
        set(version "${PIVLEN_STAND_IN_FIRMWARE_VERSION}")
        set(number "${PIVLEN_STAND_IN_FIRMWARE_BUILD_NUMBER}")
    elseif(version STREQUAL "" OR number STREQUAL "")
        message(FATAL_ERROR "PIVLEN_FIRMWARE_VERSION and PIVLEN_FIRMWARE_BUILD_NUMBER come "
            "together: give both or neither")
    endif()

    pivlen_firmware_identity_fault("${version}" "${number}" fault)
    if(fault)
        message(FATAL_ERROR "${fault}")
    endif()
    set(PIVLEN_FIRMWARE_VERSION_TEXT "${version}" PARENT_SCOPE)
    set(PIVLEN_FIRMWARE_BUILD_NUMBER_VALUE "${number}" PARENT_SCOPE)
endfunction()
