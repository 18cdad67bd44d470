# The Windows build's tests, through ctest in that build folder: the built
# modules and program under Debian's wine64, each test with a HOME of its own
# and a Wine prefix inside it (tests/windows/wine-run.sh). Labels: windows for
# all of them, host for those that load a module as a host would.
enable_testing()
include(TestRegistration)

set(BRELVON_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots" CACHE PATH "Where the Windows tests save their screenshots")
set(brelvon_windows_tests "${CMAKE_SOURCE_DIR}/tests/windows")

set(brelvon_vst3_module "$<TARGET_FILE:Brelvon_VST3>")
set(brelvon_vst3_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Brelvon_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

# What the files are, without running them: exports, imports, resources.
brelvon_register_test(WindowsModules LABELS windows
    COMMAND "${brelvon_windows_tests}/check-modules.sh" "${brelvon_vst3_module}"
            "$<TARGET_FILE:Brelvon_CLAP>" "$<TARGET_FILE:Brelvon_Standalone>" "${PROJECT_VERSION}")

# Steinberg's validator, built with MinGW from the same sources as the Linux one.
set(brelvon_windows_validator "${BRELVON_TOOLS_DIR}/vst3-validator-windows/validator.exe")
if(NOT EXISTS "${brelvon_windows_validator}")
    message(WARNING "No Windows VST3 validator at ${brelvon_windows_validator} "
                    "(setup/tools/vst3-validator.sh CACHE windows builds it); the validator tests will fail")
endif()
brelvon_register_test(WindowsVst3ValidatorPasses LABELS windows host
    COMMAND "${brelvon_windows_tests}/wine-run.sh" "${brelvon_windows_validator}" "${brelvon_vst3_bundle}")
brelvon_register_test(WindowsVst3ValidatorExtensivePasses LABELS windows host
    COMMAND "${brelvon_windows_tests}/wine-run.sh" "${brelvon_windows_validator}" -e "${brelvon_vst3_bundle}")

# Our CLAP host, built for Windows, loading Brelvon.clap (the tests that need
# Linux's allocator or message loop stay out; the editor is tested in a Win32
# window of the host's instead of an X11 one).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL)
add_executable(brelvon_clap_host
    "${CMAKE_SOURCE_DIR}/tests/hosts/clap/ClapTestHost.cpp"
    "${CMAKE_SOURCE_DIR}/tests/hosts/clap/ClapHostTests.cpp"
    "${CMAKE_SOURCE_DIR}/tests/hosts/clap/ClapWin32GuiTests.cpp")
target_include_directories(brelvon_clap_host PRIVATE "${CMAKE_SOURCE_DIR}")
target_compile_definitions(brelvon_clap_host PRIVATE BRELVON_TEST_VERSION="${PROJECT_VERSION}")
target_include_directories(brelvon_clap_host SYSTEM PRIVATE "${BRELVON_TOOLS_DIR}/clap/include")
target_link_libraries(brelvon_clap_host PRIVATE gtest)
target_link_options(brelvon_clap_host PRIVATE -static)
add_dependencies(brelvon_clap_host Brelvon_CLAP)
brelvon_register_test(WindowsClapHost LABELS windows host
    COMMAND "${brelvon_windows_tests}/wine-run.sh" "$<TARGET_FILE:brelvon_clap_host>" --gtest_filter=-ClapWin32Gui.*
            "$<TARGET_FILE:Brelvon_CLAP>")
brelvon_register_test(WindowsClapGui XVFB LABELS windows host
    COMMAND "${brelvon_windows_tests}/wine-run.sh" "$<TARGET_FILE:brelvon_clap_host>" --gtest_filter=ClapWin32Gui.*
            "$<TARGET_FILE:Brelvon_CLAP>")

# The archive of ./brelvon package --windows.
brelvon_register_test(WindowsPackage LABELS windows tools
    COMMAND "${brelvon_windows_tests}/check-package.sh" "${CMAKE_BINARY_DIR}/.." "${BRELVON_JUCE_DIR}" "${PROJECT_VERSION}")

# The standalone program's window with JUCE's software renderer, its native
# notice in a screenshot, and a clean quit when the window is closed.
brelvon_register_test(WindowsStandalone XVFB LABELS windows
    COMMAND "${brelvon_windows_tests}/standalone-notice.sh" "$<TARGET_FILE:Brelvon_Standalone>"
            "${BRELVON_SCREENSHOT_DIR}/windows-standalone.png")
