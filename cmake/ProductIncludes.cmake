# The product's folders stand on their own: nothing in them includes from tools/ or tests/
# (nor tests' support headers, included as "support/..."), so that no test aid or tool can
# slip into the program users get. The root CMakeLists.txt runs the check once a configure,
# over the .h, .cpp and .in files of every product folder and its sub-folders, and stops the
# configure naming each offending file and line.
#
# pivlen_product_include_faults() is used on its own by tests/cmake (cmake -P).

# Sets faults to one "file:line: the directive" a forbidden include, or to "" when there is
# none; the files are named from root.
function(pivlen_product_include_faults root folders faults)
    set(include_pattern "\n[ \t]*#[ \t]*include[ \t]*[<\"](tools|tests|support)/[^\n]*")
    set(found "")
    foreach(folder IN LISTS folders)
        file(GLOB_RECURSE files LIST_DIRECTORIES false
            ${root}/${folder}/*.h ${root}/${folder}/*.cpp ${root}/${folder}/*.in)
        list(SORT files)
        foreach(file IN LISTS files)
            file(READ ${file} text)
            # A leading newline, so that the first line is a line like the others.
            string(PREPEND text "\n")
            if(NOT text MATCHES "${include_pattern}")
                continue()
            endif()
            file(RELATIVE_PATH name ${root} ${file})
            # Each directive in turn: its line is one more than the newlines before it.
            set(line 0)
            while(text MATCHES "${include_pattern}")
                set(directive "${CMAKE_MATCH_0}")
                string(FIND "${text}" "${directive}" at)
                string(SUBSTRING "${text}" 0 ${at} before)
                string(LENGTH "${before}" before_length)
                string(REPLACE "\n" "" before_without_newlines "${before}")
                string(LENGTH "${before_without_newlines}" without_length)
                math(EXPR line "${line} + ${before_length} - ${without_length} + 1")
                string(STRIP "${directive}" directive)
                string(REPLACE ";" "," directive "${directive}")
                list(APPEND found "${name}:${line}: ${directive}")
                # On after the directive's first newline (the one that began it).
                math(EXPR after "${at} + 1")
                string(SUBSTRING "${text}" ${after} -1 text)
                string(FIND "${text}" "\n" next)
                if(next EQUAL -1)
                    break()
                endif()
                string(SUBSTRING "${text}" ${next} -1 text)
            endwhile()
        endforeach()
    endforeach()
    set(${faults} "${found}" PARENT_SCOPE)
endfunction()

# Stops the configure when a product folder includes from tools/ or tests/.
function(pivlen_check_product_includes root folders)
    pivlen_product_include_faults("${root}" "${folders}" faults)
    if(faults)
        list(JOIN faults "\n  " faults)
        list(JOIN folders ", " folder_names)
        message(FATAL_ERROR "The product's folders (${folder_names}) may include nothing "
            "from tools/ or tests/ (nor tests' support/ headers), but:\n  ${faults}\n"
            "Move what they need into a product folder, or the code that needs it out of the "
            "product.")
    endif()
endfunction()
