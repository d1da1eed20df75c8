# A JUCE build with VST3 hosting switched on, for the programs that load the
# built module the way a DAW does: the host tests and the offline renderer.
# It is a separate build of the framework from the plug-in's own, so those
# programs meet the plug-in only through its VST3 interfaces.

find_package(PkgConfig REQUIRED)
# Debian's JUCE reads FLAC through the system library instead of its own copy.
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)

add_library(gravelhound_vst3_host STATIC)

target_link_libraries(gravelhound_vst3_host
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
    PUBLIC
        gravelhound_code_options
        # Debian's JUCE decodes images with the system libpng and libjpeg; a
        # target made without juce_add_* helpers has to ask for them itself.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::FLAC)

target_compile_definitions(gravelhound_vst3_host
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        # Hosts pump the message loop while they wait for a plug-in's window.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # Recordings come as WAV, AIFF or FLAC.
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
    INTERFACE
        $<TARGET_PROPERTY:gravelhound_vst3_host,COMPILE_DEFINITIONS>)

target_include_directories(gravelhound_vst3_host
    INTERFACE
        $<TARGET_PROPERTY:gravelhound_vst3_host,INCLUDE_DIRECTORIES>)

set_target_properties(gravelhound_vst3_host PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
