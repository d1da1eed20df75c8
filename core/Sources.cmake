# The core's sources, for every build of it: the libraries beside this file
# and the browser's build (web/). The chain's:
set(gravelhound_core_sources
    "${CMAKE_CURRENT_LIST_DIR}/SignalChain.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/WarmUp.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/BeatClock.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/VectorMaths.cpp")

# The saved state's, framework-free: the VST3 module's checks of a state, and
# the instance's state as the module and the processor read and write it.
set(gravelhound_state_check_sources
    "${CMAKE_CURRENT_LIST_DIR}/ComponentStateCheck.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ValueTreeDataCheck.cpp")
set(gravelhound_saved_state_sources
    "${CMAKE_CURRENT_LIST_DIR}/PluginState.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ComponentStateChunks.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ClientTrailer.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/StateTree.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/StateXmlReader.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/StateXmlWriter.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/FrameworkParameter.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/FrameworkNumbers.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/FrameworkBase64.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/LocaleCharacters.cpp")
