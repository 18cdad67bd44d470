# One shared-code library (common, processor, port, editor) compiled once;
# the VST3 and LV2 bundles, the standalone program, the CLAP module and every
# test program link it.
include("${CMAKE_SOURCE_DIR}/common/Sources.cmake")
include("${CMAKE_SOURCE_DIR}/processor/Sources.cmake")
include("${CMAKE_SOURCE_DIR}/port/Sources.cmake")
include("${CMAKE_SOURCE_DIR}/editor/Sources.cmake")

juce_add_plugin(Brelvon
    PRODUCT_NAME "Brelvon"
    DESCRIPTION "Brelvon"
    COMPANY_NAME "${BRELVON_COMPANY}"
    COMPANY_WEBSITE "${BRELVON_SERVICE_ROOT}"
    COMPANY_EMAIL ""
    BUNDLE_ID "studio.brelvon.plugin"
    PLUGIN_MANUFACTURER_CODE Brlv
    PLUGIN_CODE Brl1
    VERSION ${BRELVON_PLUGIN_VERSION}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Tools
    VST3_AUTO_MANIFEST FALSE
    NEEDS_WEB_BROWSER TRUE
    NEEDS_CURL TRUE
    LV2URI "${BRELVON_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS VST3 Standalone LV2)

# The bridge script and the built-in offline page, with the palette's colours
# written in.
include(Palette)
brelvon_palette_files(brelvon_web_assets "${CMAKE_SOURCE_DIR}/web/bridge.js" "${CMAKE_SOURCE_DIR}/web/offline.html")
juce_add_binary_data(BrelvonWebAssets
    HEADER_NAME BrelvonWebAssets.h
    NAMESPACE BrelvonWebAssets
    SOURCES ${brelvon_web_assets})
set_target_properties(BrelvonWebAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The studio's page and scripts, which the editor shows when it is offline.
include(StudioFiles)
brelvon_embed_studio_files(Brelvon)

target_sources(Brelvon PRIVATE
    ${BRELVON_COMMON_SOURCES}
    ${BRELVON_PROCESSOR_SOURCES}
    ${BRELVON_PORT_SOURCES}
    ${BRELVON_EDITOR_SOURCES}
    "${BRELVON_PALETTE_HEADER}")

target_include_directories(Brelvon PUBLIC "${CMAKE_SOURCE_DIR}")
get_filename_component(brelvon_palette_folder "${BRELVON_PALETTE_HEADER}" DIRECTORY)
target_include_directories(Brelvon PRIVATE "${brelvon_palette_folder}")

target_compile_definitions(Brelvon PUBLIC
    BRELVON_PLUGIN_VERSION="${BRELVON_PLUGIN_VERSION}"
    BRELVON_SERVICE_HOST="${BRELVON_SERVICE_HOST}"
    BRELVON_SERVICE_ROOT="${BRELVON_SERVICE_ROOT}"
    BRELVON_SECOND_ALLOWED_HOST="${BRELVON_SECOND_ALLOWED_HOST}"
    JUCE_LINUX_SUBPROCESS_HELPER_NAME="${BRELVON_WEBVIEW_HELPER_NAME}"
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=1
    JUCE_USE_CURL=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE=0
    JUCE_USE_WIN_WEBVIEW2_WITH_STATIC_LINKING=1)

# Debian's JUCE gives JucePlugin_LV2URI the plug-in's name (no URI) unless it
# is defined before JUCE's settings check, which comes before the LV2 header
# JUCE generates: the URI is therefore a definition of its own too.
target_compile_definitions(Brelvon PUBLIC JucePlugin_LV2URI="${BRELVON_LV2_URI}")

# The LV2 description (ui.ttl) is written by a build step that loads the
# plug-in. Only the patched JUCE reads this setting
# (setup/juce-patches/04-lv2-ui-turtle-without-editor.patch): that step then names
# the editor resizable without creating one. A stock JUCE ignores it and
# creates an editor there, which opens a web view and starts downloads during
# the build.
target_compile_definitions(Brelvon PUBLIC JucePlugin_LV2EditorIsResizable=1)

# The program of that build step, by its file name: the processor it makes
# touches no MIDI port (processor/BrelvonProcessor.cpp, createPluginFilter).
target_compile_definitions(Brelvon PUBLIC BRELVON_LV2_DESCRIPTION_WRITER="$<TARGET_FILE_NAME:juce_lv2_helper>")

# GCC binds some of the standard library's inline statics process-wide
# (STB_GNU_UNIQUE), and the system never unmaps a library that holds such a
# symbol: the modules would stay loaded whenever a host unloads them.
target_compile_options(Brelvon PUBLIC $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

target_link_libraries(Brelvon
    PRIVATE
        BrelvonWebAssets
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

brelvon_ship_webview_helper(Brelvon_VST3)
brelvon_ship_webview_helper(Brelvon_LV2)

# Windows only, not verifiable on the Linux build machines: the version
# resource and the application manifest of the standalone program and the
# VST3 module. The resource's version is one step below the one the wrappers
# and the product's own code report (0.3.8 for 0.3.9): that is what the file
# properties of these two files show, while hosts show the reported one.
# Nothing in the product reads the resource. It is worked out from VERSION
# here so that the two cannot drift apart.
if(WIN32)
    if(NOT PROJECT_VERSION_PATCH GREATER 0)
        message(FATAL_ERROR "VERSION ${PROJECT_VERSION}: the step below it for the Windows version resource "
                            "is not the same release line; choose the resource's version here")
    endif()
    set(BRELVON_RESOURCE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
    set(BRELVON_RESOURCE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
    math(EXPR BRELVON_RESOURCE_VERSION_PATCH "${PROJECT_VERSION_PATCH} - 1")
    set(BRELVON_RESOURCE_VERSION
        "${BRELVON_RESOURCE_VERSION_MAJOR}.${BRELVON_RESOURCE_VERSION_MINOR}.${BRELVON_RESOURCE_VERSION_PATCH}")
    configure_file("${CMAKE_SOURCE_DIR}/cmake/windows/version.rc.in"
                   "${CMAKE_BINARY_DIR}/brelvon_version.rc" @ONLY)
    foreach(format_target Brelvon_Standalone Brelvon_VST3)
        get_target_property(format_sources ${format_target} SOURCES)
        list(FILTER format_sources EXCLUDE REGEX "resources\\.rc$")
        set_target_properties(${format_target} PROPERTIES SOURCES "${format_sources}")
        target_sources(${format_target} PRIVATE
            "${CMAKE_BINARY_DIR}/brelvon_version.rc"
            "${CMAKE_SOURCE_DIR}/cmake/windows/brelvon.manifest")
    endforeach()
endif()
