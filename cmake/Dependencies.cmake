# JUCE comes from Debian's source package, unpacked outside the clone by the
# entry script; its location arrives as BRELVON_JUCE_DIR.
set(BRELVON_JUCE_DIR "" CACHE PATH "Unpacked JUCE source tree")
set(BRELVON_TOOLS_DIR "" CACHE PATH "Fetched test tools (VST3 validator, CLAP headers)")
if(NOT EXISTS "${BRELVON_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "BRELVON_JUCE_DIR does not hold JUCE; run ./brelvon build")
endif()

# The entry script applies setup/juce-patches to that tree. The product's code
# that calls an API those patches add is behind BRELVON_PATCHED_JUCE; with it
# off the deliverables build against a stock JUCE 8 and do without (each use
# says what happens then). The tests expect the patched tree.
option(BRELVON_PATCHED_JUCE "The JUCE tree carries the patches of setup/juce-patches" ON)
if(BRELVON_PATCHED_JUCE)
    file(STRINGS "${BRELVON_JUCE_DIR}/modules/juce_gui_extra/misc/juce_WebBrowserComponent.h" brelvon_patched_apis
         REGEX "virtual .*(webViewFailed|pageMayUseNativeIntegration|pageAboutToNavigate) ")
    list(LENGTH brelvon_patched_apis brelvon_patched_count)
    if(NOT brelvon_patched_count EQUAL 3)
        message(FATAL_ERROR "${BRELVON_JUCE_DIR} lacks the patches of setup/juce-patches (./brelvon build applies "
                            "them); configure with -DBRELVON_PATCHED_JUCE=OFF to build against a stock JUCE")
    endif()
endif()

add_subdirectory("${BRELVON_JUCE_DIR}" juce EXCLUDE_FROM_ALL)
