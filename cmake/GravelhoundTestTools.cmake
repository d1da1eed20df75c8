# Tests that run a program only the test command's setup installs (a DAW, a
# display server, a validator) are described whatever the machine has: a
# machine set up by the run command alone must configure and build. There
# each such test fails in one line naming the Debian package that holds the
# missing program, so a missing tool never passes, or is skipped, unseen.
#
#   gravelhound_add_test(NAME <name> TOOLS <program>=<package>... COMMAND <command>...)
#
# A <program> is a name looked up on the PATH, or a full path.
function(gravelhound_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 test "" "NAME" "TOOLS;COMMAND")
    set(missing "")
    foreach(tool IN LISTS test_TOOLS)
        string(REPLACE "=" ";" tool "${tool}")
        list(GET tool 0 program)
        list(GET tool 1 package)
        # Looked up afresh at every configure, so installing the package is enough.
        unset(found)
        find_program(found "${program}" NO_CACHE)
        if(NOT found)
            list(APPEND missing "${program} (Debian's ${package})")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        add_test(NAME ${test_NAME}
            COMMAND sh -c "echo \"$0\" >&2; exit 1"
                    "${test_NAME}: not installed: ${missing}; bash scripts/setup.sh test installs it")
    else()
        add_test(NAME ${test_NAME} COMMAND ${test_COMMAND})
    endif()
endfunction()
