# The Content-Security-Policy of a page of web/, as its meta element.
#
# brelvon_fill_page_security(TEXT_VAR): where the page's text holds the mark
# "<!-- content security policy: POLICY -->", the mark becomes
# <meta http-equiv="Content-Security-Policy" content="POLICY">, with every
# "'inline-handlers'" in POLICY replaced by 'unsafe-hashes' and the hash of each
# inline event handler of the page (the text of each onNAME="..." attribute,
# its character references read), the only inline script such a policy lets
# run. Text without the mark stays as it is.
include_guard(GLOBAL)

# The base64 text of the bytes that the hex digits stand for.
function(brelvon_hex_to_base64 hex out_var)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    string(LENGTH "${hex}" length)
    set(text "")
    set(at 0)
    while(at LESS length)
        math(EXPR left "${length} - ${at}")
        if(left GREATER 6)
            set(left 6)
        endif()
        string(SUBSTRING "${hex}" ${at} ${left} group)
        # A short last group is padded with zero bits to three bytes.
        math(EXPR shift "(6 - ${left}) * 4")
        math(EXPR bits "(0x${group}) << ${shift}")
        math(EXPR characters "${left} / 2 + 1")
        foreach(index RANGE 3)
            if(index LESS characters)
                math(EXPR sextet "(${bits} >> (18 - 6 * ${index})) & 63")
                string(SUBSTRING "${alphabet}" ${sextet} 1 character)
                string(APPEND text "${character}")
            else()
                string(APPEND text "=")
            endif()
        endforeach()
        math(EXPR at "${at} + 6")
    endwhile()
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(brelvon_fill_page_security text_var)
    set(text "${${text_var}}")
    if(NOT text MATCHES "<!-- content security policy: ([^>]*) -->")
        return()
    endif()
    set(mark "${CMAKE_MATCH_0}")
    set(policy "${CMAKE_MATCH_1}")

    # A list item ends at every ";", and "&amp;" holds one: matched with
    # another character in its place, put back before hashing.
    string(ASCII 1 semicolon)
    string(REPLACE ";" "${semicolon}" matchable "${text}")
    set(hashes "'unsafe-hashes'")
    string(REGEX MATCHALL " on[a-z]+=\"[^\"]*\"" handlers "${matchable}")
    foreach(handler IN LISTS handlers)
        string(REGEX REPLACE "^ on[a-z]+=\"(.*)\"$" "\\1" script "${handler}")
        string(REPLACE "${semicolon}" ";" script "${script}")
        string(REPLACE "&lt;" "<" script "${script}")
        string(REPLACE "&gt;" ">" script "${script}")
        string(REPLACE "&quot;" "\"" script "${script}")
        string(REPLACE "&#39;" "'" script "${script}")
        string(REPLACE "&amp;" "&" script "${script}")
        string(SHA256 digest "${script}")
        brelvon_hex_to_base64("${digest}" base64)
        string(APPEND hashes " 'sha256-${base64}'")
    endforeach()

    string(REPLACE "'inline-handlers'" "${hashes}" policy "${policy}")
    string(REPLACE "${mark}" "<meta http-equiv=\"Content-Security-Policy\" content=\"${policy}\">" text "${text}")
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()
