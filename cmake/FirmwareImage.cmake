# The firmware image the program embeds comes through one door. PIVLEN_FIRMWARE_IMAGE names
# the maker's image as a .syx file: the firmware's SysEx messages back to back, as the image
# holds them. The manufacturer ID the program speaks is taken from that image (bytes 1 to 3
# of its first message; the layout check then demands them in every message), so releasing
# edits no constant in the source. The build checks the image's layout (firmware/imagegen) and
# stops, naming the first fault, when it does not hold.
#
# Without it the build embeds the stand-in image, whose placeholder manufacturer ID no pedal
# answers: PIVLEN_DEMONSTRATION is then on, and every artefact built from it says so (the
# Windows version resource's description, the package names; the code sees it in the generated
# firmware/ImageIdentity.h).
set(PIVLEN_FIRMWARE_IMAGE "" CACHE FILEPATH
    "The maker's firmware image (.syx); empty for the stand-in image (a demonstration build)")
set(PIVLEN_FIRMWARE_VERSION "" CACHE STRING
    "The firmware's version text (required with PIVLEN_FIRMWARE_IMAGE), e.g. 1.0.05")
set(PIVLEN_FIRMWARE_BUILD_NUMBER "" CACHE STRING
    "The build number the pedal reports once updated (required with PIVLEN_FIRMWARE_IMAGE)")

include(${CMAKE_CURRENT_LIST_DIR}/FirmwareIdentity.cmake)

# The stand-in's placeholder: a manufacturer ID from the range no maker is given.
set(PIVLEN_STAND_IN_MANUFACTURER_ID 00 7F 7D)

function(pivlen_read_manufacturer_id image result)
    if(NOT EXISTS "${image}" OR IS_DIRECTORY "${image}")
        message(FATAL_ERROR "PIVLEN_FIRMWARE_IMAGE: no such file: ${image}")
    endif()
    file(READ "${image}" first_bytes LIMIT 4 HEX)
    string(TOUPPER "${first_bytes}" first_bytes)
    if(NOT first_bytes MATCHES "^F0([0-7][0-9A-F])([0-7][0-9A-F])([0-7][0-9A-F])$")
        message(FATAL_ERROR "PIVLEN_FIRMWARE_IMAGE: ${image} does not begin with a SysEx "
            "message (0xF0 and three 7-bit manufacturer ID bytes): it is not a firmware image")
    endif()
    set(${result} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} PARENT_SCOPE)
endfunction()

if(PIVLEN_FIRMWARE_IMAGE)
    get_filename_component(PIVLEN_FIRMWARE_IMAGE_FILE "${PIVLEN_FIRMWARE_IMAGE}" ABSOLUTE
        BASE_DIR "${CMAKE_SOURCE_DIR}")
    pivlen_read_manufacturer_id("${PIVLEN_FIRMWARE_IMAGE_FILE}" manufacturer_id)
    set(PIVLEN_DEMONSTRATION OFF)
    # A new image with another manufacturer ID needs a new configure.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PIVLEN_FIRMWARE_IMAGE_FILE}")
    list(JOIN manufacturer_id " " id_text)
    message(STATUS "Firmware image: ${PIVLEN_FIRMWARE_IMAGE_FILE} (manufacturer ID ${id_text})")
else()
    set(PIVLEN_FIRMWARE_IMAGE_FILE "")
    set(manufacturer_id ${PIVLEN_STAND_IN_MANUFACTURER_ID})
    set(PIVLEN_DEMONSTRATION ON)
    message(STATUS "Firmware image: the stand-in (a demonstration build: it cannot update a real pedal)")
endif()

pivlen_choose_firmware_identity("${PIVLEN_FIRMWARE_IMAGE}")
message(STATUS "Firmware identity: version ${PIVLEN_FIRMWARE_VERSION_TEXT}, build number "
    "${PIVLEN_FIRMWARE_BUILD_NUMBER_VALUE}")

list(TRANSFORM manufacturer_id PREPEND "0x")
list(JOIN manufacturer_id ", " PIVLEN_MANUFACTURER_ID_BYTES)

configure_file(${CMAKE_SOURCE_DIR}/firmware/ImageIdentity.h.in
    ${PIVLEN_GENERATED_DIR}/firmware/ImageIdentity.h @ONLY)
