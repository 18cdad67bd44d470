# Every test runs through ctest. Test programs link the one shared-code library
# (JUCE's modules are not compiled again) and see its include directories and
# definitions.
enable_testing()
find_package(GTest REQUIRED)

# Each test gets a HOME of its own, so nothing ever reads or writes the real
# user's data folder (JUCE's user application data folder is ~/.config here).
set(BRELVON_TEST_HOME_ROOT "${CMAKE_BINARY_DIR}/test-homes")

include(SharedCode)
include(Vst3Hosting)

# brelvon_add_gtest(NAME source...): a GoogleTest program with the one shared
# test main, registered as one ctest test with its own HOME.
function(brelvon_add_gtest name)
    add_executable(${name} "${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp" ${ARGN})
    brelvon_use_shared_code(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    brelvon_register_test(${name} COMMAND $<TARGET_FILE:${name}>)
endfunction()

# brelvon_register_test(NAME COMMAND cmd... [XVFB]): a ctest test with a fresh
# HOME of its own; XVFB runs it inside a private X server.
function(brelvon_register_test name)
    cmake_parse_arguments(arg "XVFB" "" "COMMAND" ${ARGN})
    set(xvfb)
    if(arg_XVFB)
        set(xvfb --xvfb)
    endif()
    add_test(NAME ${name} COMMAND "${CMAKE_SOURCE_DIR}/tests/support/with-home.sh"
        "${BRELVON_TEST_HOME_ROOT}/${name}" ${xvfb} ${arg_COMMAND})
endfunction()

file(GLOB brelvon_test_areas LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/tests/*")
foreach(area IN LISTS brelvon_test_areas)
    if(EXISTS "${area}/CMakeLists.txt")
        add_subdirectory("${area}")
    endif()
endforeach()
