# Every test runs through ctest. Test programs link the one shared-code library
# (JUCE's modules are not compiled again) and see its include directories and
# definitions.
enable_testing()
find_package(GTest REQUIRED)

include(TestRegistration)
include(SharedCode)
include(Vst3Hosting)

# Every test carries labels, and the scripts choose tests by them
# (ctest -L LABEL), never by lists of names:
#   unit     a test program of its own, no display, no deliverable
#   webview  a real web view, under Xvfb
#   host     a host program or an outside tool loads a built deliverable
#   fuzz     a fuzz target's committed corpus, replayed
#   tools    the entry script, the set-up, the studio's browser tests and
#            other scripts run against the build
#   bench    a measuring program's short smoke run
#   tsan     also run in the ThreadSanitizer build (setup/sanitizer-tests.sh)
#   asan     also run in the AddressSanitizer build (setup/hardening-tests.sh)
# The target tests-LABEL builds the programs of the unit tests with that label,
# so a sanitizer build compiles only what it runs.

# brelvon_add_gtest(NAME source... [LABELS label...]): a GoogleTest program with
# the one shared test main, registered as one ctest test with its own HOME and
# the label unit besides those given.
function(brelvon_add_gtest name)
    cmake_parse_arguments(arg "" "" "LABELS" ${ARGN})
    add_executable(${name} "${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp" ${arg_UNPARSED_ARGUMENTS})
    brelvon_use_shared_code(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    brelvon_register_test(${name} LABELS unit ${arg_LABELS} COMMAND $<TARGET_FILE:${name}>)
    foreach(label unit ${arg_LABELS})
        brelvon_label_program(${label} ${name})
    endforeach()
endfunction()

# brelvon_label_program(LABEL TARGET): tests-LABEL builds TARGET.
function(brelvon_label_program label target)
    if(NOT TARGET tests-${label})
        add_custom_target(tests-${label})
    endif()
    add_dependencies(tests-${label} ${target})
endfunction()

# brelvon_add_test_areas(FOLDER): each folder in FOLDER with a CMakeLists.txt.
function(brelvon_add_test_areas folder)
    file(GLOB areas LIST_DIRECTORIES true "${folder}/*")
    foreach(area IN LISTS areas)
        if(EXISTS "${area}/CMakeLists.txt")
            add_subdirectory("${area}")
        endif()
    endforeach()
endfunction()

add_subdirectory("${CMAKE_SOURCE_DIR}/tests")
