# One shared-code library, compiled once, which every deliverable and test links.
include("${CMAKE_SOURCE_DIR}/common/Sources.cmake")
include("${CMAKE_SOURCE_DIR}/processor/Sources.cmake")
include("${CMAKE_SOURCE_DIR}/port/Sources.cmake")
include("${CMAKE_SOURCE_DIR}/editor/Sources.cmake")

# LV2 is a Linux deliverable; on Windows the SDK's presence decides whether
# the editor has a web view (cmake/Windows.cmake).
set(brelvon_formats VST3 Standalone)
if(WIN32)
    include(Windows)
else()
    list(APPEND brelvon_formats LV2)
    set(BRELVON_HAS_WEBVIEW FALSE)
endif()

juce_add_plugin(Brelvon
    PRODUCT_NAME "${BRELVON_PRODUCT_NAME}"
    DESCRIPTION "${BRELVON_PRODUCT_NAME}"
    COMPANY_NAME "${BRELVON_COMPANY}"
    COMPANY_WEBSITE "${BRELVON_SERVICE_ROOT}"
    COMPANY_EMAIL ""
    BUNDLE_ID "${BRELVON_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE Brlv
    PLUGIN_CODE Brl1
    VERSION ${BRELVON_VERSION}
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
    NEEDS_WEBVIEW2 ${BRELVON_HAS_WEBVIEW}
    FORMATS ${brelvon_formats})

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

target_include_directories(Brelvon PUBLIC "${CMAKE_SOURCE_DIR}" "${BRELVON_IDENTITY_DIR}")
get_filename_component(brelvon_palette_folder "${BRELVON_PALETTE_HEADER}" DIRECTORY)
target_include_directories(Brelvon PRIVATE "${brelvon_palette_folder}")

target_compile_definitions(Brelvon PUBLIC
    JUCE_LINUX_SUBPROCESS_HELPER_NAME="${BRELVON_WEBVIEW_HELPER_NAME}"
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=1
    JUCE_USE_CURL=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    $<$<PLATFORM_ID:Linux>:JUCE_JACK=1>
    $<$<PLATFORM_ID:Linux>:JUCE_ALSA=1>
    JUCE_REPORT_APP_USAGE=0
    JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE=0)

# Debian's JUCE defines the LV2 URI as the plug-in's name unless it is defined first.
target_compile_definitions(Brelvon PUBLIC JucePlugin_LV2URI="${BRELVON_LV2_URI}")

# The build step that writes the LV2 description then creates no editor (and
# so no web view or downloads): setup/juce-patches/04-lv2-ui-turtle-without-editor.patch.
target_compile_definitions(Brelvon PUBLIC JucePlugin_LV2EditorIsResizable=1)

# That build step's program, whose processor opens no MIDI port (none on Windows).
if(TARGET Brelvon_LV2)
    target_compile_definitions(Brelvon PUBLIC BRELVON_LV2_DESCRIPTION_WRITER="$<TARGET_FILE_NAME:juce_lv2_helper>")
else()
    target_compile_definitions(Brelvon PUBLIC BRELVON_LV2_DESCRIPTION_WRITER="")
endif()

# GCC binds some of the standard library's inline statics process-wide
# (STB_GNU_UNIQUE), and the system never unmaps a library that holds such a
# symbol: the modules would stay loaded whenever a host unloads them.
if(NOT WIN32)
    target_compile_options(Brelvon PUBLIC $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
endif()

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
if(TARGET Brelvon_LV2)
    brelvon_ship_webview_helper(Brelvon_LV2)
endif()

if(WIN32)
    brelvon_windows_settings(Brelvon)
    brelvon_windows_resources(Brelvon_Standalone EXECUTABLE VERSION)
    brelvon_windows_resources(Brelvon_VST3 VERSION)
endif()
