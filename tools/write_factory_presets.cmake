# Writes every factory preset as a .vstpreset named after it, as VST3 hosts
# show it: the renderer loads the built module, puts the preset's values on
# it and saves its state through the framework's VST3 hosting, whose preset
# files are written by Steinberg's own code.
#   cmake -DRENDERER=... -DBUNDLE=... -DOUT=... -P write_factory_presets.cmake

execute_process(COMMAND "${RENDERER}" --list-presets OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${RENDERER} --list-presets stopped with ${result}")
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    string(REGEX REPLACE "\t.*" "" name "${line}")
    execute_process(COMMAND "${RENDERER}" --plugin "${BUNDLE}" --preset "${name}" --list
                            --state-out "${OUT}/${name}.vstpreset"
                    OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot write the preset ${name}: ${RENDERER} stopped with ${result}")
    endif()
endforeach()
