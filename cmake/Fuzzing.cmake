# Fuzz targets (tests/fuzz). With BRELVON_FUZZ_ENGINE=libfuzzer (the clang
# sanitizer build of setup/hardening-tests.sh) each target links libFuzzer's
# main; in every other build it links a replay main and its committed corpus
# runs once as a ctest test.
include_guard(GLOBAL)
include(SharedCode)

set(BRELVON_FUZZ_ENGINE "" CACHE STRING "libfuzzer, or empty for corpus replay programs")

# brelvon_add_fuzz_target(NAME source...): the corpus is tests/fuzz/corpus/
# followed by NAME without its "brelvon_fuzz_" prefix.
function(brelvon_add_fuzz_target name)
    add_executable(${name} ${ARGN} "${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzInitialise.cpp")
    brelvon_use_shared_code(${name})
    string(REGEX REPLACE "^brelvon_fuzz_" "" short_name "${name}")

    if(BRELVON_FUZZ_ENGINE STREQUAL "libfuzzer")
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp")
        brelvon_register_test(${name}_corpus
            COMMAND $<TARGET_FILE:${name}> "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${short_name}")
    endif()
endfunction()
