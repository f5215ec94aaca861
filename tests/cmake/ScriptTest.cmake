# What the script tests in this folder (cmake -P) share: fail() counts a failed case and goes
# on with the next, pivlen_end_script_test() ends the script, failed when any case failed.
set(failures 0)
macro(fail)
    message(SEND_ERROR ${ARGN})
    math(EXPR failures "${failures} + 1")
endmacro()

# summary: what holds, e.g. "firmware identity".
macro(pivlen_end_script_test summary)
    if(failures GREATER 0)
        message(FATAL_ERROR "${failures} case(s) failed")
    endif()
    message(STATUS "${summary}: every case holds")
endmacro()
