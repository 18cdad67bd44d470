# The CLAP module: an adapter of our own over the CLAP headers (clap/).
include(SharedCode)
if(EXISTS "${CMAKE_SOURCE_DIR}/clap/CMakeLists.txt")
    add_subdirectory("${CMAKE_SOURCE_DIR}/clap")
endif()
