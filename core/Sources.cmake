# The chain's sources, for every build of the core: the libraries beside this
# file and the browser's build (web/).
set(gravelhound_core_sources
    "${CMAKE_CURRENT_LIST_DIR}/SignalChain.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/WarmUp.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/BeatClock.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/VectorMaths.cpp")
