# JUCE comes from Debian's source package, unpacked outside the clone by the
# entry script; its location arrives as BRELVON_JUCE_DIR.
set(BRELVON_JUCE_DIR "" CACHE PATH "Unpacked JUCE source tree")
set(BRELVON_TOOLS_DIR "" CACHE PATH "Fetched test tools (VST3 validator, CLAP headers)")
if(NOT EXISTS "${BRELVON_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "BRELVON_JUCE_DIR does not hold JUCE; run ./brelvon build")
endif()

# The entry script applies setup/juce-patches to that tree, and the product's
# code needs them: it overrides virtuals of the web view that only they add,
# and relies on their fixes. A tree without them stops here.
file(STRINGS "${BRELVON_JUCE_DIR}/modules/juce_gui_extra/misc/juce_WebBrowserComponent.h" brelvon_patched_apis
     REGEX "virtual .*(webViewFailed|pageMayUseNativeIntegration|pageAboutToNavigate) ")
list(LENGTH brelvon_patched_apis brelvon_patched_count)
if(NOT brelvon_patched_count EQUAL 3)
    message(FATAL_ERROR "${BRELVON_JUCE_DIR} is a JUCE tree without the patches of setup/juce-patches, which "
                        "Brelvon needs; ./brelvon build fetches JUCE and applies them")
endif()

add_subdirectory("${BRELVON_JUCE_DIR}" juce EXCLUDE_FROM_ALL)
