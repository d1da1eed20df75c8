# Build settings shared by every target of the project.

# The audio path is specified to the last bit: no contraction of a*b+c into one
# fused multiply-add, and no fast-math, whatever the compiler or machine flags.
add_library(gravelhound_code_options INTERFACE)
target_compile_options(gravelhound_code_options INTERFACE
    -ffp-contract=off
    -fno-fast-math
    # GCC 12 reports dangling pointers inside JUCE's own headers that are not there.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
target_link_libraries(gravelhound_code_options INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# Links a test, benchmark or tool against the plug-in's shared code: the very
# processor, editor and JUCE build that the VST3 module is made of, seen with the
# same include paths and macro settings so both sides agree on every class layout.
function(gravelhound_use_shared_code target)
    target_link_libraries(${target} PRIVATE Gravelhound gravelhound_code_options)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Gravelhound,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Gravelhound,COMPILE_DEFINITIONS>)
endfunction()
