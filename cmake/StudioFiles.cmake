# The studio's files (service/studio-files.txt) embedded into every deliverable.
#
# Included by the build: defines BRELVON_STUDIO_DIR (the studio root the files
# are read from) and brelvon_embed_studio_files(TARGET), which adds a generated
# source holding every listed file's bytes (the table editor/StudioFiles.h
# declares) to TARGET, made again whenever the list or a listed file changes.
#
# Run as a script (cmake -DLIST=... -DROOT=... -DOUT=... -P StudioFiles.cmake):
# writes that generated source.
include_guard(GLOBAL)

# Reads the list into three lists of the same length: address paths, files
# below ROOT and MIME types. Stops the build on anything it cannot use.
function(brelvon_read_studio_list list_file root out_paths out_files out_types)
    file(STRINGS "${list_file}" lines)
    set(paths)
    set(files)
    set(types)
    set(pages 0)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
        list(LENGTH fields count)
        if(NOT count EQUAL 3)
            message(FATAL_ERROR "${list_file}: \"${line}\" is not: path, file, MIME type")
        endif()
        list(GET fields 0 path)
        list(GET fields 1 file)
        list(GET fields 2 type)
        if(NOT path MATCHES "^/")
            message(FATAL_ERROR "${list_file}: the path ${path} does not start with /")
        endif()
        if(type STREQUAL "text/html")
            math(EXPR pages "${pages} + 1")
        elseif(NOT type STREQUAL "text/javascript")
            message(FATAL_ERROR "${list_file}: ${path} has the type ${type}, not text/html or text/javascript")
        endif()
        if(NOT EXISTS "${root}/${file}" OR IS_DIRECTORY "${root}/${file}")
            message(FATAL_ERROR "${list_file}: ${root}/${file} is missing")
        endif()
        list(APPEND paths "${path}")
        list(APPEND files "${root}/${file}")
        list(APPEND types "${type}")
    endforeach()
    if(NOT pages EQUAL 1)
        message(FATAL_ERROR "${list_file}: lists ${pages} pages (text/html), not one")
    endif()
    set(${out_paths} "${paths}" PARENT_SCOPE)
    set(${out_files} "${files}" PARENT_SCOPE)
    set(${out_types} "${types}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    brelvon_read_studio_list("${LIST}" "${ROOT}" paths files types)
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
        "// Made by cmake/StudioFiles.cmake from the studio's file list; not to be edited.\n"
        "#include \"editor/StudioFiles.h\"\n\n"
        "namespace\n{\n${arrays}}\n\n"
        "const StudioFile embeddedStudioFileTable[] = {\n${entries}};\n\n"
        "const int numEmbeddedStudioFiles = ${count};\n")
    file(RENAME "${OUT}.new" "${OUT}")
    return()
endif()

set(BRELVON_STUDIO_DIR "${BRELVON_STUDIO_ROOT}" CACHE PATH
    "The studio root: the folder holding the files service/studio-files.txt lists (default: the one the build makes)")
# Build folders configured while the studio's files lay in service/ keep
# that folder in their cache; the files are built now.
if(BRELVON_STUDIO_DIR STREQUAL "${CMAKE_SOURCE_DIR}/service")
    set(BRELVON_STUDIO_DIR "${BRELVON_STUDIO_ROOT}" CACHE PATH
        "The studio root: the folder holding the files service/studio-files.txt lists (default: the one the build makes)" FORCE)
endif()
set(BRELVON_STUDIO_LIST "${CMAKE_SOURCE_DIR}/service/studio-files.txt")

# A changed list (another file, another path) changes what the build depends on.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRELVON_STUDIO_LIST}")

function(brelvon_embed_studio_files target)
    brelvon_read_studio_list("${BRELVON_STUDIO_LIST}" "${BRELVON_STUDIO_DIR}" paths files types)
    set(generated "${CMAKE_BINARY_DIR}/studio/EmbeddedStudioFiles.cpp")
    add_custom_command(OUTPUT "${generated}"
        COMMAND "${CMAKE_COMMAND}" -DLIST=${BRELVON_STUDIO_LIST} -DROOT=${BRELVON_STUDIO_DIR}
                -DOUT=${generated} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        DEPENDS "${BRELVON_STUDIO_LIST}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" ${files}
        COMMENT "Embedding the studio's files"
        VERBATIM)
    target_sources(${target} PRIVATE "${generated}")
endfunction()
