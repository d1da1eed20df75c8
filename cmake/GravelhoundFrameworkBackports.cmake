# Fixes from the framework's own later releases, for faults we measured in the
# release Debian ships (7.0.5). Each is made to a copy of the framework's file,
# written here into the build folder and put ahead of the installed framework
# on the include path of the one target that needs it; the installed framework
# is never touched. Configuring fails if the line to mend is not found, so a
# framework update that has its own fix (or moved the line) is noticed.

# juce_VST3Common.h, ClientBufferMapperData::setUpInputChannels: every block
# the VST3 client copies each bus's channel mapping by value, and the copy
# allocates and frees its list of channels: one malloc and one free on the
# audio thread in every process call of every 7.0.x plug-in. The framework
# takes it by reference from 7.0.6 on, and so does this copy.
set(GRAVELHOUND_BACKPORTS_DIR "${CMAKE_BINARY_DIR}/framework-backports")

function(gravelhound_backport relative_path old new)
    set(original "${JUCE_MODULES_DIR}/${relative_path}")
    file(READ "${original}" text)
    string(FIND "${text}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Backport: '${old}' is not in ${original}")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
    # Written through a copy that changes the file only when its text does,
    # so that configuring again recompiles nothing.
    file(WRITE "${GRAVELHOUND_BACKPORTS_DIR}/pending" "${text}")
    configure_file("${GRAVELHOUND_BACKPORTS_DIR}/pending" "${GRAVELHOUND_BACKPORTS_DIR}/${relative_path}" COPYONLY)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
endfunction()

gravelhound_backport(juce_audio_processors/format_types/juce_VST3Common.h
    "            const auto mapping = map[busIndex];"
    "            const auto& mapping = map[busIndex];")

# Only the VST3 client includes its copy (as <juce_audio_processors/format_types/
# juce_VST3Common.h>); the framework's own hosting code, built into the shared
# code, includes the installed file by a relative path and never instantiates
# the client's buffer mapper.
target_include_directories(Gravelhound_VST3 BEFORE PRIVATE "${GRAVELHOUND_BACKPORTS_DIR}")
