# Build settings shared by every target of the project.

# The audio path is specified to the last bit: no contraction of a*b+c into one
# fused multiply-add, and no fast-math, whatever the compiler or machine flags.
add_library(gravelhound_code_options INTERFACE)
target_compile_options(gravelhound_code_options INTERFACE
    -ffp-contract=off
    -fno-fast-math
    # GCC 12 reports dangling pointers inside JUCE's own headers that are not there.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>
    # JUCE 7.0.5 has a template constructor (AudioPluginInstance's channel
    # layout list) that newer clang rejects when it reads the definition; it is
    # never instantiated, so let clang read template bodies only when used.
    $<$<CXX_COMPILER_ID:Clang>:-fdelayed-template-parsing>
    # What newer clang says about JUCE 7.0.5's own code, which is not ours to change.
    $<$<CXX_COMPILER_ID:Clang>:-Wno-deprecated-literal-operator -Wno-shadow-uncaptured-local -Wno-deprecated-declarations>)
target_link_libraries(gravelhound_code_options INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# What a test, benchmark or tool links to use the plug-in's shared code: the
# very processor, editor and framework build that the plug-in's formats are
# made of, seen with the same include paths and macro settings so both sides
# agree on every class layout.
add_library(gravelhound_shared_code INTERFACE)
target_link_libraries(gravelhound_shared_code INTERFACE Gravelhound gravelhound_code_options)
target_include_directories(gravelhound_shared_code INTERFACE
    $<TARGET_PROPERTY:Gravelhound,INCLUDE_DIRECTORIES>)
target_compile_definitions(gravelhound_shared_code INTERFACE
    $<TARGET_PROPERTY:Gravelhound,COMPILE_DEFINITIONS>)

# Sanitizer builds. The test command builds the project a second time with clang
# for each of these, in build folders of their own:
#   address,undefined   the whole test suite, and the fuzzers
#   thread              the concurrency tests
#   realtime            the real-time safety tests
set(GRAVELHOUND_SANITIZER "" CACHE STRING "Sanitizers to build with (clang's -fsanitize list)")

add_library(gravelhound_sanitizers INTERFACE)
if(GRAVELHOUND_SANITIZER)
    target_compile_options(gravelhound_sanitizers INTERFACE
        -fsanitize=${GRAVELHOUND_SANITIZER} -fno-omit-frame-pointer -g
        # Every report is a failure: stop at the first one.
        -fno-sanitize-recover=all)
    target_link_options(gravelhound_sanitizers INTERFACE -fsanitize=${GRAVELHOUND_SANITIZER})
    if(GRAVELHOUND_SANITIZER MATCHES "undefined")
        # The compiler cache does not read the list, so the compiler reads a
        # copy named by its hash: an edit changes the command line and then
        # compiles everything again. (A definition carrying the hash would
        # not do: the cache leaves definitions out of its key when it finds
        # the preprocessed source unchanged, and hands back the old objects.)
        set(ignorelist "${PROJECT_SOURCE_DIR}/cmake/sanitizer-ignorelist.txt")
        file(MD5 "${ignorelist}" ignorelist_hash)
        set(hashed_ignorelist "${CMAKE_BINARY_DIR}/sanitizer-ignorelist-${ignorelist_hash}.txt")
        configure_file("${ignorelist}" "${hashed_ignorelist}" COPYONLY)
        target_compile_options(gravelhound_sanitizers INTERFACE -fsanitize-ignorelist=${hashed_ignorelist})
    endif()

    # The fuzzers need coverage from the code they drive, not only from themselves.
    if(GRAVELHOUND_SANITIZER MATCHES "address")
        target_compile_options(gravelhound_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
    endif()
endif()
target_link_libraries(gravelhound_code_options INTERFACE gravelhound_sanitizers)
