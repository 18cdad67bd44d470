# The test hosts that load the built Brelvon.vst3 need JUCE's VST3 hosting,
# which the product's shared code does not have (and must not: it is what is
# under test). JUCE's modules are compiled once more for them, into this one
# library, which every such host links.
include_guard(GLOBAL)
include(SharedCode)

add_library(brelvon_vst3_hosting STATIC EXCLUDE_FROM_ALL)
target_compile_definitions(brelvon_vst3_hosting PUBLIC
    JUCE_STANDALONE_APPLICATION=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_REPORT_APP_USAGE=0)
target_link_libraries(brelvon_vst3_hosting
    PRIVATE juce::juce_audio_processors juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC juce::juce_recommended_config_flags)

# brelvon_use_vst3_hosting(TARGET): TARGET links the hosting library and sees
# JUCE's headers with the same settings.
function(brelvon_use_vst3_hosting target)
    brelvon_link_with_settings(${target} brelvon_vst3_hosting)
endfunction()
