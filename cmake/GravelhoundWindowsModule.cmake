# The 64-bit Windows module, cross-built with mingw-w64: the same sources and
# identity as the Linux module, packed the way Windows hosts expect a VST3 DLL.

# Debian's JUCE decodes images with system libraries; for Windows they are
# static builds of Debian's libpng and libjpeg-turbo (scripts/windows-deps.sh)
# and zlib from the mingw-w64 sysroot.
set(GRAVELHOUND_WINDOWS_DEPS "" CACHE PATH "Install prefix of the Windows image libraries")
if(NOT EXISTS "${GRAVELHOUND_WINDOWS_DEPS}/VERSIONS")
    message(FATAL_ERROR "GRAVELHOUND_WINDOWS_DEPS must name what scripts/windows-deps.sh built")
endif()
find_library(GRAVELHOUND_WINDOWS_ZLIB NAMES libz.a REQUIRED)

add_library(gravelhound_windows_image_libraries INTERFACE)
target_include_directories(gravelhound_windows_image_libraries SYSTEM INTERFACE
    "${GRAVELHOUND_WINDOWS_DEPS}/include")
target_link_libraries(gravelhound_windows_image_libraries INTERFACE
    "${GRAVELHOUND_WINDOWS_DEPS}/lib/libpng16.a"
    "${GRAVELHOUND_WINDOWS_DEPS}/lib/libjpeg.a"
    "${GRAVELHOUND_WINDOWS_ZLIB}")
target_link_libraries(Gravelhound PRIVATE gravelhound_windows_image_libraries)

# The Windows build hosts nothing and reads no recordings, so the framework's
# audio file formats, which the app's audio modules bring along, are built
# without the codecs Debian's framework takes from system libraries.
target_compile_definitions(Gravelhound PUBLIC
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0)

# mingw's GCC cannot keep the stack 32-byte aligned on Windows, so an AVX2
# value it spills there would fault on an aligned move: the assembler writes
# every vector move of the vector maths unaligned instead.
set_source_files_properties("${PROJECT_SOURCE_DIR}/core/VectorMaths.cpp"
    TARGET_DIRECTORY gravelhound_core
    PROPERTIES COMPILE_OPTIONS "-Wa,-muse-unaligned-vector-move")

# A host loads the module into its own process: it must bring its C and C++
# runtimes inside it rather than look for mingw's DLLs beside the host. The
# shipped module carries no debugging symbols (mingw's runtime libraries have
# them, and would double the module's size).
target_link_options(Gravelhound_VST3 PRIVATE -static $<$<CONFIG:Release>:-s>)
# The app, likewise, runs from wherever it is unpacked.
target_link_options(Gravelhound_Standalone PRIVATE -static $<$<CONFIG:Release>:-s>)

# The app's icon, the PNG the Linux desktop shows, carried whole in an .ico
# as Windows reads it from Vista on. (The framework's ICON_BIG would give the
# VST3 bundle a folder icon too, set with Windows' attrib at build time, which
# a cross-build cannot run.)
find_program(ICOTOOL icotool REQUIRED)
set(app_icon_dir "${CMAKE_BINARY_DIR}/app-icon")
add_custom_command(OUTPUT "${app_icon_dir}/Gravelhound.ico"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${app_icon_dir}"
    COMMAND "${ICOTOOL}" --create "--raw=${PROJECT_SOURCE_DIR}/resources/icon.png"
            --output "${app_icon_dir}/Gravelhound.ico"
    DEPENDS "${PROJECT_SOURCE_DIR}/resources/icon.png"
    VERBATIM)
target_sources(Gravelhound_Standalone PRIVATE "${CMAKE_CURRENT_LIST_DIR}/windows/app-icon.rc")
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/windows/app-icon.rc"
    TARGET_DIRECTORY Gravelhound_Standalone
    PROPERTIES
        INCLUDE_DIRECTORIES "${app_icon_dir}"
        OBJECT_DEPENDS "${app_icon_dir}/Gravelhound.ico")

set(windows_dir "${CMAKE_CURRENT_LIST_DIR}/windows")
target_sources(Gravelhound_VST3 PRIVATE
    # Exactly the three entry points.
    "${windows_dir}/vst3-exports.def"
    # The application manifest: run as the invoker, common controls 6.
    "${windows_dir}/manifest.rc")
set_source_files_properties("${windows_dir}/manifest.rc" PROPERTIES
    OBJECT_DEPENDS "${windows_dir}/Gravelhound.manifest")

# The version resource, written by the framework's own tool from the identity
# given to juce_add_plugin. This framework release adds it to apps only, so the
# module asks for it with the same helper.
_juce_add_resources_rc(Gravelhound Gravelhound_VST3)

# The module's description for hosts that list it without loading it. Its
# content does not depend on the platform, so the bundle carries the one
# written from the Linux module; the Windows conformance tests hold this
# module's own factory to it. A newer description relinks the module, which
# copies it in again.
set(GRAVELHOUND_LINUX_MODULE_INFO "" CACHE FILEPATH "The Linux module's moduleinfo.json")
if(NOT EXISTS "${GRAVELHOUND_LINUX_MODULE_INFO}")
    message(FATAL_ERROR "GRAVELHOUND_LINUX_MODULE_INFO must name the Linux bundle's moduleinfo.json")
endif()
set_property(TARGET Gravelhound_VST3 APPEND PROPERTY LINK_DEPENDS "${GRAVELHOUND_LINUX_MODULE_INFO}")
add_custom_command(TARGET Gravelhound_VST3 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${GRAVELHOUND_BUILT_VST3}/Contents/Resources"
    COMMAND "${CMAKE_COMMAND}" -E copy "${GRAVELHOUND_LINUX_MODULE_INFO}"
            "${GRAVELHOUND_BUILT_VST3}/Contents/Resources/moduleinfo.json"
    VERBATIM)

# The bundle as users install it, the CLAP plug-in and the app, zipped:
# Gravelhound.vst3/Contents/x86_64-win/Gravelhound.vst3, Gravelhound.clap and
# Gravelhound.exe.
set(GRAVELHOUND_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/Gravelhound-${PROJECT_VERSION}-windows-x64.zip")
set(zip_contents "${CMAKE_BINARY_DIR}/zip-contents")
add_custom_command(OUTPUT "${GRAVELHOUND_WINDOWS_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${GRAVELHOUND_WINDOWS_ZIP}" "${zip_contents}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${GRAVELHOUND_BUILT_VST3}" "${zip_contents}/Gravelhound.vst3"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Gravelhound_CLAP>" "${zip_contents}/Gravelhound.clap"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Gravelhound_Standalone>" "${zip_contents}/Gravelhound.exe"
    COMMAND "${CMAKE_COMMAND}" -E chdir "${zip_contents}"
            "${CMAKE_COMMAND}" -E tar cf "${GRAVELHOUND_WINDOWS_ZIP}" --format=zip
            Gravelhound.vst3 Gravelhound.clap Gravelhound.exe
    DEPENDS Gravelhound_VST3 Gravelhound_CLAP Gravelhound_Standalone
    VERBATIM)
add_custom_target(gravelhound_windows_zip ALL DEPENDS "${GRAVELHOUND_WINDOWS_ZIP}")

add_test(NAME windows_zip_holds_the_bundle_the_clap_and_the_app
    COMMAND "${CMAKE_COMMAND}" -E tar tf "${GRAVELHOUND_WINDOWS_ZIP}")
set_tests_properties(windows_zip_holds_the_bundle_the_clap_and_the_app PROPERTIES
    PASS_REGULAR_EXPRESSION "Gravelhound.vst3/Contents/x86_64-win/Gravelhound.vst3.*Gravelhound.vst3/Contents/Resources/moduleinfo.json.*Gravelhound.clap.*Gravelhound.exe|Gravelhound.vst3/Contents/Resources/moduleinfo.json.*Gravelhound.vst3/Contents/x86_64-win/Gravelhound.vst3.*Gravelhound.clap.*Gravelhound.exe")

# The app's icon is the Linux app's, byte for byte.
find_program(WRESTOOL wrestool REQUIRED)
add_test(NAME windows_app_carries_the_icon
    COMMAND sh -c "\"$0\" --extract --raw --type=3 \"$1\" | cmp - \"$2\""
            "${WRESTOOL}" "$<TARGET_FILE:Gravelhound_Standalone>" "${PROJECT_SOURCE_DIR}/resources/icon.png")

# The app under Wine: it starts, shows the editor in its window, and ends
# cleanly when the window is closed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME windows_app_under_wine
    COMMAND ${Python3_EXECUTABLE} "${PROJECT_SOURCE_DIR}/tests/standalone/app_under_wine.py"
            "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh" "${CMAKE_BINARY_DIR}/wine-prefix"
            "$<TARGET_FILE:Gravelhound_Standalone>")
set_tests_properties(windows_app_under_wine PROPERTIES TIMEOUT 300)
