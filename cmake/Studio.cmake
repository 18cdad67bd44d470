# The studio root: the studio's app page and its four scripts, made from the
# modules in service/studio/src by service/studio/build.py (a small join step
# in Python; no npm in the product's build), with the manifest naming them
# (studio-files.json, from service/studio-files.txt). It is the default
# studio root of the embedding (StudioFiles) and of service/serve.py.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(BRELVON_STUDIO_ROOT "${CMAKE_BINARY_DIR}/studio-root")
set(brelvon_studio_build "${CMAKE_SOURCE_DIR}/service/studio/build.py")
file(GLOB_RECURSE brelvon_studio_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/service/studio/src/*")

# Made once now, so the files and the manifest exist when the embedding reads
# them; the build step below keeps them up to date.
execute_process(COMMAND "${Python3_EXECUTABLE}" "${brelvon_studio_build}" "${BRELVON_STUDIO_ROOT}"
                RESULT_VARIABLE brelvon_studio_result)
if(NOT brelvon_studio_result EQUAL 0)
    message(FATAL_ERROR "service/studio/build.py could not build the studio")
endif()

# A changed list changes what the build makes and embeds.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/service/studio-files.txt")

include(StudioFiles)
brelvon_read_studio_manifest("${BRELVON_STUDIO_ROOT}" _ BRELVON_STUDIO_FILES _)

# build.py rewrites only the files whose text changed, so what depends on
# them (the embedding) is made again only then; the stamp tells the build
# the step has run.
add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/studio-root.stamp"
    BYPRODUCTS ${BRELVON_STUDIO_FILES} "${BRELVON_STUDIO_ROOT}/studio-files.json"
    COMMAND Python3::Interpreter "${brelvon_studio_build}" "${BRELVON_STUDIO_ROOT}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${CMAKE_BINARY_DIR}/studio-root.stamp"
    DEPENDS "${brelvon_studio_build}" "${CMAKE_SOURCE_DIR}/service/studio-files.txt" "${CMAKE_SOURCE_DIR}/web/palette.css"
            ${brelvon_studio_sources}
    COMMENT "Building the studio from its modules"
    VERBATIM)
add_custom_target(brelvon_studio ALL DEPENDS "${CMAKE_BINARY_DIR}/studio-root.stamp")
