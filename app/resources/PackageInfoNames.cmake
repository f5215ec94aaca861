# package-info.sh (written in the build folder for the packaging scripts, which source it)
# quotes every name with ': a name that contains one would end its quote early. Included by
# the Windows resources and the Debian package before they write the file.
foreach(value IN ITEMS "${PIVLEN_PRODUCT_NAME}" "${PIVLEN_COMPANY_NAME}" "${PIVLEN_COPYRIGHT}")
    if(value MATCHES "'")
        message(FATAL_ERROR "package-info.sh quotes with ': a name may not contain one")
    endif()
endforeach()
