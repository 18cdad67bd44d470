# On Linux a plug-in's web view runs in JUCE's helper program. Each plug-in
# deliverable carries it beside its module, so the module never writes a
# program into a shared folder to run it (the patched JUCE's
# 16-webview-subprocess-helper.patch; without the file it runs a private copy).
include_guard(GLOBAL)

# The shared code hands this name to JUCE as JUCE_LINUX_SUBPROCESS_HELPER_NAME.
set(BRELVON_WEBVIEW_HELPER_NAME "brelvon-webview-helper")

# brelvon_ship_webview_helper(TARGET [DESTINATION DIR]): after TARGET is built,
# the helper program is copied beside TARGET's module file, or into DIR (a
# folder that will hold the module, for a deliverable assembled elsewhere).
# Install steps copy it along with the module. Nothing happens off Linux.
function(brelvon_ship_webview_helper target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    cmake_parse_arguments(arg "" "DESTINATION" "" ${ARGN})
    set(destination "$<TARGET_FILE_DIR:${target}>")
    if(arg_DESTINATION)
        set(destination "${arg_DESTINATION}")
    endif()

    # JUCE makes the helper's target for every plug-in that needs a web view.
    add_dependencies(${target} juce_linux_subprocess_helper)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${destination}"
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:juce_linux_subprocess_helper>"
                "${destination}/${BRELVON_WEBVIEW_HELPER_NAME}"
        VERBATIM)
endfunction()
