# Benchmarks: a separate program (bench/), never part of ctest's verdict.
if(EXISTS "${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt")
    add_subdirectory("${CMAKE_SOURCE_DIR}/bench")
endif()
