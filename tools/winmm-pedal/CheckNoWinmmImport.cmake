# Fails the build when the stand-in winmm.dll imports anything from a winmm.dll.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the import table of ${DLL}")
endif()
string(TOLOWER "${imports}" imports)
if(imports MATCHES "dll name: winmm.dll")
    message(FATAL_ERROR "${DLL} imports from winmm.dll: it must define every WinMM function itself")
endif()
