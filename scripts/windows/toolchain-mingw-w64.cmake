# CMake toolchain for Windows x86-64 with Debian's mingw-w64 compilers (the posix thread model, for
# std::thread and std::mutex). Libraries and headers are looked up in the compiler's own folder and
# in the dependency prefix that scripts/windows/build-deps.sh prints, given as MD_WINDOWS_PREFIX
# (a cache variable or an environment variable).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT MD_WINDOWS_PREFIX AND DEFINED ENV{MD_WINDOWS_PREFIX})
    set(MD_WINDOWS_PREFIX "$ENV{MD_WINDOWS_PREFIX}")
endif()
set(MD_WINDOWS_PREFIX "${MD_WINDOWS_PREFIX}" CACHE PATH "The Windows dependency prefix")
# try_compile projects read this file again: pass them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MD_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${MD_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
