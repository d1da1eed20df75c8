# The programs that load the built module the way a DAW does (the host tests
# and the offline renderer) link the very framework build the plug-in is made
# of, so the framework is compiled once per configuration. That build carries
# VST3 hosting and the audio file formats for them. The plug-in's formats take
# only the framework's objects they call: the file formats (and libFLAC) stay
# out of them, while the hosting code, compiled into one object with the
# processor support they need, rides along unused. Those programs still meet
# the plug-in only through its VST3 interfaces.

find_package(PkgConfig REQUIRED)
# Debian's JUCE reads FLAC through the system library instead of its own copy.
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
# LV2 hosting, for the LV2 tests and the peer in the benchmarks: lilv, the
# library Ardour, Carla and jalv load plug-ins with.
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

target_compile_definitions(Gravelhound
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        # Hosts pump the message loop while they wait for a plug-in's window.
        JUCE_MODAL_LOOPS_PERMITTED=1
        # Recordings come as WAV, AIFF or FLAC.
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0)
target_link_libraries(Gravelhound PRIVATE PkgConfig::FLAC)
