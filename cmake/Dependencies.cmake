# JUCE comes from Debian's source package, unpacked outside the clone by the
# entry script; its location arrives as BRELVON_JUCE_DIR.
set(BRELVON_JUCE_DIR "" CACHE PATH "Unpacked JUCE source tree")
set(BRELVON_TOOLS_DIR "" CACHE PATH "Fetched test tools (VST3 validator, CLAP headers)")
if(NOT EXISTS "${BRELVON_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "BRELVON_JUCE_DIR does not hold JUCE; run ./brelvon build")
endif()
add_subdirectory("${BRELVON_JUCE_DIR}" juce EXCLUDE_FROM_ALL)
