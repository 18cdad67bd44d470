# Fuzz targets (tests/fuzz). With BRELVON_FUZZ_ENGINE=libfuzzer (the clang
# sanitizer build of setup/hardening-tests.sh) each target links libFuzzer's
# main; in every other build it links a replay main and its committed corpus
# runs once as a ctest test.
include_guard(GLOBAL)
include(SharedCode)

set(BRELVON_FUZZ_ENGINE "" CACHE STRING "libfuzzer, or empty for corpus replay programs")

# brelvon_add_fuzz_target(NAME source...): the corpus is tests/fuzz/corpus/
# followed by NAME without its "brelvon_fuzz_" prefix. The target tests-fuzz
# builds every fuzz target.
function(brelvon_add_fuzz_target name)
    add_executable(${name} ${ARGN} "${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzInitialise.cpp")
    brelvon_use_shared_code(${name})
    brelvon_label_program(fuzz ${name})
    string(REGEX REPLACE "^brelvon_fuzz_" "" short_name "${name}")
    set_property(GLOBAL APPEND PROPERTY BRELVON_FUZZ_TARGET_LINES
        "${name}\t$<TARGET_FILE:${name}>\t${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${short_name}")

    if(BRELVON_FUZZ_ENGINE STREQUAL "libfuzzer")
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp")
        brelvon_register_test(${name}_corpus LABELS fuzz
            COMMAND $<TARGET_FILE:${name}> "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${short_name}")
    endif()
endfunction()

# brelvon_write_fuzz_target_list(): BUILD/fuzz-targets.txt names each fuzz
# target, its program and its corpus folder (tab-separated, one a line), for
# setup/fuzz.sh.
function(brelvon_write_fuzz_target_list)
    get_property(lines GLOBAL PROPERTY BRELVON_FUZZ_TARGET_LINES)
    list(JOIN lines "\n" content)
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz-targets.txt" CONTENT "${content}\n")
endfunction()
