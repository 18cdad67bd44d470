# The studio root: the studio's app page and its four scripts, made from the
# modules in service/studio/src by service/studio/build.py (a concatenation
# step in Python; no npm in the product's build), as service/studio-files.txt
# lists them. It is the default studio root of the embedding (StudioFiles)
# and of service/serve.py.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(BRELVON_STUDIO_ROOT "${CMAKE_BINARY_DIR}/studio-root")
set(brelvon_studio_build "${CMAKE_SOURCE_DIR}/service/studio/build.py")
file(GLOB_RECURSE brelvon_studio_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/service/studio/src/*")

# Made once now, so the files exist when the embedding reads the list; the
# build step below keeps them up to date.
execute_process(COMMAND "${Python3_EXECUTABLE}" "${brelvon_studio_build}" "${BRELVON_STUDIO_ROOT}"
                RESULT_VARIABLE brelvon_studio_result)
if(NOT brelvon_studio_result EQUAL 0)
    message(FATAL_ERROR "service/studio/build.py could not build the studio")
endif()

file(STRINGS "${CMAKE_SOURCE_DIR}/service/studio-files.txt" brelvon_studio_lines REGEX "^/")
set(BRELVON_STUDIO_FILES)
foreach(line IN LISTS brelvon_studio_lines)
    string(REGEX REPLACE "^[^ \t]+[ \t]+([^ \t]+).*$" "\\1" file "${line}")
    list(APPEND BRELVON_STUDIO_FILES "${BRELVON_STUDIO_ROOT}/${file}")
endforeach()

# build.py rewrites only the files whose text changed, so what depends on
# them (the embedding) is made again only then; the stamp tells the build
# the step has run.
add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/studio-root.stamp"
    BYPRODUCTS ${BRELVON_STUDIO_FILES}
    COMMAND Python3::Interpreter "${brelvon_studio_build}" "${BRELVON_STUDIO_ROOT}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${CMAKE_BINARY_DIR}/studio-root.stamp"
    DEPENDS "${brelvon_studio_build}" "${CMAKE_SOURCE_DIR}/service/studio-files.txt" "${CMAKE_SOURCE_DIR}/web/palette.css"
            ${brelvon_studio_sources}
    COMMENT "Building the studio from its modules"
    VERBATIM)
add_custom_target(brelvon_studio ALL DEPENDS "${CMAKE_BINARY_DIR}/studio-root.stamp")
