# brelvon_use_shared_code(TARGET): links the one shared-code library (JUCE's
# modules are not compiled again) and gives TARGET its include directories and
# definitions. Used by the test programs and the CLAP module.
include_guard(GLOBAL)

function(brelvon_use_shared_code target)
    target_link_libraries(${target} PRIVATE Brelvon)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Brelvon,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Brelvon,COMPILE_DEFINITIONS>)
endfunction()
