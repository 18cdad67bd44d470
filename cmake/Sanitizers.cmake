# Optional sanitizer build: BRELVON_SANITIZER=thread or address instruments
# every target defined after this point, JUCE's modules included (they are
# compiled into our own targets). juceaide is a separate build and stays plain.
set(BRELVON_SANITIZER "" CACHE STRING "Sanitizer for every target: thread, address or empty")
set_property(CACHE BRELVON_SANITIZER PROPERTY STRINGS "" thread address)

if(BRELVON_SANITIZER)
    if(NOT BRELVON_SANITIZER MATCHES "^(thread|address)$")
        message(FATAL_ERROR "BRELVON_SANITIZER must be thread or address, not '${BRELVON_SANITIZER}'")
    endif()
    add_compile_options(-fsanitize=${BRELVON_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${BRELVON_SANITIZER})
endif()
