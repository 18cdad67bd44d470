# brelvon_use_shared_code(TARGET): links the one shared-code library (JUCE's
# modules are not compiled again) and gives TARGET its include directories and
# definitions. Used by the test programs and the CLAP module.
include_guard(GLOBAL)

# brelvon_link_with_settings(TARGET LIBRARY): TARGET links LIBRARY and compiles
# with LIBRARY's own include directories and definitions, which a JUCE-based
# library keeps to itself.
function(brelvon_link_with_settings target library)
    target_link_libraries(${target} PRIVATE ${library})
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

function(brelvon_use_shared_code target)
    brelvon_link_with_settings(${target} Brelvon)
endfunction()
