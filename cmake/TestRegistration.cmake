# How a test is registered with ctest, in the Linux and the Windows build.
include_guard(GLOBAL)

# Each test gets a HOME of its own, so nothing ever reads or writes the real
# user's data folder (JUCE's user application data folder is ~/.config here).
set(BRELVON_TEST_HOME_ROOT "${CMAKE_BINARY_DIR}/test-homes")

# brelvon_register_test(NAME [XVFB] LABELS label... COMMAND cmd...): a ctest
# test with a fresh HOME of its own; XVFB runs it inside a private X server.
function(brelvon_register_test name)
    cmake_parse_arguments(arg "XVFB" "" "LABELS;COMMAND" ${ARGN})
    if(NOT arg_LABELS)
        message(FATAL_ERROR "test ${name} has no LABELS (see cmake/Tests.cmake)")
    endif()
    set(xvfb)
    if(arg_XVFB)
        set(xvfb --xvfb)
    endif()
    add_test(NAME ${name} COMMAND "${CMAKE_SOURCE_DIR}/tests/support/with-home.sh"
        "${BRELVON_TEST_HOME_ROOT}/${name}" ${xvfb} ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
endfunction()
