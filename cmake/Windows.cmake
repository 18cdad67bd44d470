# Windows x64 settings of the shared code and the deliverables, for the
# MinGW-w64 cross build (cmake/MinGW-w64-x86_64.cmake, setup/windows/build.sh).
# Included by Deliverables.cmake before the targets are made, which it then
# hands to brelvon_windows_settings and brelvon_windows_resources.
include_guard(GLOBAL)

set(BRELVON_MINGW_LIBS "" CACHE PATH "Static MinGW builds of libpng and libjpeg-turbo (setup/windows/toolchain.sh)")
set(BRELVON_WEBVIEW2_SDK "" CACHE PATH
    "Unpacked Microsoft.Web.WebView2 NuGet package (build/native/include/WebView2.h); empty: no web view")

if(BRELVON_WEBVIEW2_SDK)
    if(NOT EXISTS "${BRELVON_WEBVIEW2_SDK}/build/native/include/WebView2.h")
        message(FATAL_ERROR "BRELVON_WEBVIEW2_SDK (${BRELVON_WEBVIEW2_SDK}) holds no build/native/include/WebView2.h")
    endif()
    # JUCE's own find module reads these; set first, they are not searched for.
    get_filename_component(JUCE_WEBVIEW2_PACKAGE_LOCATION "${BRELVON_WEBVIEW2_SDK}" DIRECTORY)
    set(WebView2_include_dir "${BRELVON_WEBVIEW2_SDK}/build/native/include" CACHE PATH "" FORCE)
    set(WebView2_library "${BRELVON_WEBVIEW2_SDK}/build/native/x64/WebView2LoaderStatic.lib" CACHE FILEPATH "" FORCE)
    set(BRELVON_HAS_WEBVIEW 1)
else()
    set(BRELVON_HAS_WEBVIEW 0)
endif()

# brelvon_windows_settings(TARGET): the shared-code library's Windows settings.
function(brelvon_windows_settings target)
    if(NOT EXISTS "${BRELVON_MINGW_LIBS}/include/png.h" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        message(FATAL_ERROR "BRELVON_MINGW_LIBS holds no libpng build; run ./brelvon build --windows")
    endif()

    target_compile_definitions(${target} PUBLIC
        # Windows 10's interfaces, which JUCE's Direct2D and UI Automation code uses.
        NTDDI_VERSION=0x0A00000C
        WINVER=0x0A00
        _WIN32_WINNT=0x0A00
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        # Without the SDK JUCE's Windows web view would be the retired
        # Internet Explorer control: the editor shows its native notice instead.
        BRELVON_HAS_WEBVIEW=${BRELVON_HAS_WEBVIEW}
        # JUCE reads only whether this one is defined.
        $<$<BOOL:${BRELVON_HAS_WEBVIEW}>:JUCE_USE_WIN_WEBVIEW2_WITH_STATIC_LINKING=1>)

    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # JUCE's largest units pass the object format's default section count.
        target_compile_options(${target} PUBLIC -Wa,-mbig-obj)
        target_include_directories(${target} SYSTEM PUBLIC "${BRELVON_MINGW_LIBS}/include")
        # GNU ld ignores the libraries JUCE names with #pragma comment(lib):
        # they are named here. Everything else is linked in statically, so the
        # modules and the program need only the system's DLLs.
        target_link_libraries(${target} PUBLIC
            "${BRELVON_MINGW_LIBS}/lib/libpng16.a" "${BRELVON_MINGW_LIBS}/lib/libjpeg.a" z
            d2d1 d3d11 dcomp dxgi dwrite dxguid dwmapi dbghelp
            opengl32 glu32 gdi32 gdiplus comctl32 comdlg32 imm32 shell32 shlwapi user32 kernel32 advapi32
            ole32 oleaut32 uuid rpcrt4 version winmm wininet ws2_32 iphlpapi setupapi ksguid
            uxtheme sapi crypt32 winhttp)
        target_link_options(${target} PUBLIC -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
    endif()
endfunction()

# The version resource of the standalone program and the VST3 module. Its
# version is one step below the one the wrappers and the product's own code
# report (0.3.8 for 0.3.9): that is what the file properties of these two
# files show, while hosts show the reported one. Nothing in the product reads
# the resource. It is worked out from VERSION here so that the two cannot
# drift apart.
if(NOT PROJECT_VERSION_PATCH GREATER 0)
    message(FATAL_ERROR "VERSION ${PROJECT_VERSION}: the step below it for the Windows version resource "
                        "is not the same release line; choose the resource's version here")
endif()
set(BRELVON_RESOURCE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(BRELVON_RESOURCE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
math(EXPR BRELVON_RESOURCE_VERSION_PATCH "${PROJECT_VERSION_PATCH} - 1")
set(BRELVON_RESOURCE_VERSION
    "${BRELVON_RESOURCE_VERSION_MAJOR}.${BRELVON_RESOURCE_VERSION_MINOR}.${BRELVON_RESOURCE_VERSION_PATCH}")
configure_file("${CMAKE_SOURCE_DIR}/cmake/windows/version.rc.in" "${CMAKE_BINARY_DIR}/brelvon_version.rc" @ONLY)

# The manifest as a resource of its own: the system reads a program's from
# resource 1 and a DLL's from resource 2.
foreach(kind IN ITEMS executable module)
    set(id 2)
    if(kind STREQUAL "executable")
        set(id 1)
    endif()
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/brelvon_manifest_${kind}.rc"
         CONTENT "${id} 24 \"${CMAKE_SOURCE_DIR}/cmake/windows/brelvon.manifest\"\n")
    set_source_files_properties("${CMAKE_BINARY_DIR}/brelvon_manifest_${kind}.rc" DIRECTORY "${CMAKE_SOURCE_DIR}"
                                PROPERTIES OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/windows/brelvon.manifest")
endforeach()

# brelvon_windows_resources(TARGET [EXECUTABLE] [VERSION]): TARGET carries the
# application manifest (all three deliverables) and, with VERSION, the version
# resource in place of the one JUCE writes (its object library Brelvon_rc_lib).
function(brelvon_windows_resources target)
    cmake_parse_arguments(arg "EXECUTABLE;VERSION" "" "" ${ARGN})
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries)
        list(REMOVE_ITEM libraries Brelvon_rc_lib)
        set_target_properties(${target} PROPERTIES LINK_LIBRARIES "${libraries}")
    endif()

    if(arg_EXECUTABLE)
        target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/brelvon_manifest_executable.rc")
    else()
        target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/brelvon_manifest_module.rc")
    endif()
    if(arg_VERSION)
        target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/brelvon_version.rc")
    endif()
endfunction()
