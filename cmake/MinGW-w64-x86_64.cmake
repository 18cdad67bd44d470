# Cross-compiling for Windows x64 with Debian's MinGW-w64 g++ (posix threads:
# the win32 thread model has no std::mutex).
#
# BRELVON_MINGW_HEADERS, when set, names a folder of newer mingw-w64 headers
# that replaces the compiler's own (bookworm's mingw-w64 10 lacks d2d1_3.h and
# most UI Automation interfaces, which JUCE 8 uses). The compiler's C++ and
# built-in headers keep their places in front of them; the system's folder
# stays last, for zlib's headers only. Linking still uses the system's import
# libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(brelvon_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${brelvon_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${brelvon_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${brelvon_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${brelvon_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Try-compile projects get the same compilers and headers.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRELVON_MINGW_HEADERS)

if(BRELVON_MINGW_HEADERS)
    if(NOT EXISTS "${BRELVON_MINGW_HEADERS}/windows.h")
        message(FATAL_ERROR "BRELVON_MINGW_HEADERS (${BRELVON_MINGW_HEADERS}) holds no windows.h")
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                    OUTPUT_VARIABLE brelvon_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(brelvon_cxx_include "${brelvon_gcc_include}/c++")
    set(brelvon_c_dirs "-isystem ${brelvon_gcc_include} -isystem ${brelvon_gcc_include}-fixed"
                       " -isystem ${BRELVON_MINGW_HEADERS} -idirafter /usr/${brelvon_mingw}/include")
    string(JOIN "" brelvon_c_dirs ${brelvon_c_dirs})
    set(CMAKE_C_FLAGS_INIT "-nostdinc ${brelvon_c_dirs}")
    set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem ${brelvon_cxx_include} -isystem ${brelvon_cxx_include}/${brelvon_mingw}"
                             " -isystem ${brelvon_cxx_include}/backward ${brelvon_c_dirs}")
    string(JOIN "" CMAKE_CXX_FLAGS_INIT ${CMAKE_CXX_FLAGS_INIT})
    set(CMAKE_RC_FLAGS_INIT "-I${BRELVON_MINGW_HEADERS}")
endif()
