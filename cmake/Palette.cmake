# The palette (web/palette.css) in the places that cannot link a stylesheet.
#
# Included by the build: brelvon_palette_files(OUT_VAR SOURCE...) writes each
# SOURCE (a file of web/) into the build's web/ folder with every var(--name)
# replaced by that colour, and writes BRELVON_PALETTE_HEADER there
# (BrelvonPalette.h), the colours as Palette::name constants (--amber-soft
# becomes Palette::amberSoft) for the editor's own painting. OUT_VAR receives
# the written sources' paths; all are made again whenever the palette or a
# source changes.
#
# Run as a script (cmake -DPALETTE=... -DIN=... -DOUT=... -P Palette.cmake):
# writes OUT from IN, with its Content-Security-Policy filled in
# (PageSecurity.cmake), or the header when IN is empty.
include_guard(GLOBAL)

# The palette's names and colours as two lists of the same length. Stops the
# build on a line it cannot read.
function(brelvon_read_palette css out_names out_colours)
    file(STRINGS "${css}" lines REGEX "--")
    set(names)
    set(colours)
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*--([a-z][a-z0-9-]*):[ \t]*#([0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]);[ \t]*$")
            list(APPEND names "${CMAKE_MATCH_1}")
            list(APPEND colours "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^[ \t]*--")
            message(FATAL_ERROR "${css}: \"${line}\" is not one colour as --name: #rrggbb;")
        endif()
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "${css} holds no colours")
    endif()
    set(${out_names} "${names}" PARENT_SCOPE)
    set(${out_colours} "${colours}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    brelvon_read_palette("${PALETTE}" names colours)
    list(LENGTH names count)
    math(EXPR last "${count} - 1")
    if(IN)
        file(READ "${IN}" text)
        foreach(index RANGE ${last})
            list(GET names ${index} name)
            list(GET colours ${index} colour)
            string(REPLACE "var(--${name})" "#${colour}" text "${text}")
        endforeach()
        if(text MATCHES "var\\(--[^)]*\\)")
            message(FATAL_ERROR "${IN}: ${CMAKE_MATCH_0} is not in ${PALETTE}")
        endif()
        include("${CMAKE_CURRENT_LIST_DIR}/PageSecurity.cmake")
        brelvon_fill_page_security(text)
    else()
        set(constants "")
        foreach(index RANGE ${last})
            list(GET names ${index} name)
            list(GET colours ${index} colour)
            while(name MATCHES "-([a-z0-9])")
                string(TOUPPER "${CMAKE_MATCH_1}" upper)
                string(REPLACE "${CMAKE_MATCH_0}" "${upper}" name "${name}")
            endwhile()
            string(TOLOWER "${colour}" colour)
            string(APPEND constants "constexpr std::uint32_t ${name} = 0xff${colour};\n")
        endforeach()
        string(CONCAT text "// Made by cmake/Palette.cmake from web/palette.css; not to be edited.\n"
                           "#pragma once\n\n#include <cstdint>\n\n"
                           "// The pages' colours, as ARGB for juce::Colour.\nnamespace Palette\n{\n"
                           "${constants}}\n")
    endif()
    file(WRITE "${OUT}" "${text}")
    return()
endif()

set(BRELVON_PALETTE "${CMAKE_SOURCE_DIR}/web/palette.css")
set(BRELVON_PALETTE_HEADER "${CMAKE_BINARY_DIR}/web/BrelvonPalette.h")

function(brelvon_palette_files out_var)
    get_filename_component(folder "${BRELVON_PALETTE_HEADER}" DIRECTORY)
    set(written)
    set(commands)
    foreach(source IN LISTS ARGN)
        get_filename_component(name "${source}" NAME)
        list(APPEND written "${folder}/${name}")
        list(APPEND commands COMMAND "${CMAKE_COMMAND}" -DPALETTE=${BRELVON_PALETTE} -DIN=${source}
                                     -DOUT=${folder}/${name} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    endforeach()
    add_custom_command(OUTPUT ${written} "${BRELVON_PALETTE_HEADER}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
        ${commands}
        COMMAND "${CMAKE_COMMAND}" -DPALETTE=${BRELVON_PALETTE} -DOUT=${BRELVON_PALETTE_HEADER}
                -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        DEPENDS "${BRELVON_PALETTE}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
                "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PageSecurity.cmake" ${ARGN}
        COMMENT "Writing the palette into the web assets and BrelvonPalette.h"
        VERBATIM)
    set(${out_var} "${written}" PARENT_SCOPE)
endfunction()
