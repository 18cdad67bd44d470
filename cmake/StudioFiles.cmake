# The studio's files embedded into every deliverable.
#
# Included by the build: defines BRELVON_STUDIO_DIR (the studio root the files
# are read from), brelvon_read_studio_manifest and
# brelvon_embed_studio_files(TARGET), which adds a generated source holding
# every file's bytes (the table editor/StudioFiles.h declares) to TARGET, made
# again whenever the manifest or one of its files changes.
#
# Run as a script (cmake -DROOT=... -DOUT=... -P StudioFiles.cmake): writes
# that generated source.
include_guard(GLOBAL)

# Reads the manifest service/studio/build.py writes into a studio root
# (studio-files.json, in the file list's order) into three lists of the same
# length: address paths, files (below ROOT) and MIME types.
function(brelvon_read_studio_manifest root out_paths out_files out_types)
    set(manifest "${root}/studio-files.json")
    if(NOT EXISTS "${manifest}")
        message(FATAL_ERROR "${root} has no studio-files.json: a studio root is made by service/studio/build.py")
    endif()
    file(READ "${manifest}" json)
    string(JSON count LENGTH "${json}" files)
    math(EXPR last "${count} - 1")
    set(paths)
    set(files)
    set(types)
    foreach(index RANGE ${last})
        string(JSON path GET "${json}" files ${index} path)
        string(JSON file GET "${json}" files ${index} file)
        string(JSON type GET "${json}" files ${index} type)
        if(NOT EXISTS "${root}/${file}" OR IS_DIRECTORY "${root}/${file}")
            message(FATAL_ERROR "${manifest}: ${root}/${file} is missing")
        endif()
        list(APPEND paths "${path}")
        list(APPEND files "${root}/${file}")
        list(APPEND types "${type}")
    endforeach()
    set(${out_paths} "${paths}" PARENT_SCOPE)
    set(${out_files} "${files}" PARENT_SCOPE)
    set(${out_types} "${types}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    brelvon_read_studio_manifest("${ROOT}" paths files types)
    set(arrays "")
    set(entries "")
    list(LENGTH paths count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        list(GET paths ${index} path)
        list(GET files ${index} file)
        list(GET types ${index} type)
        file(READ "${file}" hex HEX)
        if(hex STREQUAL "")
            message(FATAL_ERROR "${file} is empty")
        endif()
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND arrays "const unsigned char file${index}[] = { ${bytes} };\n")
        string(APPEND entries "    { \"${path}\", \"${type}\", file${index}, sizeof (file${index}) },\n")
    endforeach()
    file(WRITE "${OUT}.new"
        "// Made by cmake/StudioFiles.cmake from the studio root's manifest; not to be edited.\n"
        "#include \"editor/StudioFiles.h\"\n\n"
        "namespace\n{\n${arrays}}\n\n"
        "const StudioFile embeddedStudioFileTable[] = {\n${entries}};\n\n"
        "const int numEmbeddedStudioFiles = ${count};\n")
    file(RENAME "${OUT}.new" "${OUT}")
    return()
endif()

set(brelvon_studio_dir_help "The studio root: a folder service/studio/build.py made (default: the one the build makes)")
set(BRELVON_STUDIO_DIR "${BRELVON_STUDIO_ROOT}" CACHE PATH "${brelvon_studio_dir_help}")
# Build folders configured while the studio's files lay in service/ keep
# that folder in their cache; the files are built now.
if(BRELVON_STUDIO_DIR STREQUAL "${CMAKE_SOURCE_DIR}/service")
    set(BRELVON_STUDIO_DIR "${BRELVON_STUDIO_ROOT}" CACHE PATH "${brelvon_studio_dir_help}" FORCE)
endif()
set(BRELVON_STUDIO_MANIFEST "${BRELVON_STUDIO_DIR}/studio-files.json")

# A studio root named by BRELVON_STUDIO_DIR may change outside the build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRELVON_STUDIO_MANIFEST}")

function(brelvon_embed_studio_files target)
    brelvon_read_studio_manifest("${BRELVON_STUDIO_DIR}" paths files types)
    set(generated "${CMAKE_BINARY_DIR}/studio/EmbeddedStudioFiles.cpp")
    add_custom_command(OUTPUT "${generated}"
        COMMAND "${CMAKE_COMMAND}" -DROOT=${BRELVON_STUDIO_DIR} -DOUT=${generated} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        DEPENDS "${BRELVON_STUDIO_MANIFEST}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" ${files}
        COMMENT "Embedding the studio's files"
        VERBATIM)
    target_sources(${target} PRIVATE "${generated}")
endfunction()
