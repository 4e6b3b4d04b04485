# Platform files: which sources of a folder a build for a given system compiles.
#
# A source named <name>Posix.cpp is compiled on POSIX systems (Linux and the other Unix systems),
# <name>Linux.cpp only on Linux, <name>Windows.cpp only on Windows; every other .cpp everywhere.
# The system names are CMake's (CMAKE_SYSTEM_NAME): Linux, Windows, Darwin, FreeBSD, ...
#
# Used by md_library for the build, and in script mode by cmake/listSources.cmake.

# md_platform_sources(OUT SYSTEM source...): the sources of the list that a build for SYSTEM
# compiles, in their order.
function(md_platform_sources out system)
    set(posix TRUE)
    if(system STREQUAL "Windows")
        set(posix FALSE)
    endif()
    set(kept)
    foreach(source IN LISTS ARGN)
        get_filename_component(file ${source} NAME)
        if(file MATCHES "^.+Posix\\.cpp$")
            set(wanted ${posix})
        elseif(file MATCHES "^.+Linux\\.cpp$")
            set(wanted FALSE)
            if(system STREQUAL "Linux")
                set(wanted TRUE)
            endif()
        elseif(file MATCHES "^.+Windows\\.cpp$")
            set(wanted FALSE)
            if(system STREQUAL "Windows")
                set(wanted TRUE)
            endif()
        else()
            set(wanted TRUE)
        endif()
        if(wanted)
            list(APPEND kept ${source})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# md_folder_sources(OUT FOLDER SYSTEM): every .cpp directly in FOLDER that a build for SYSTEM
# compiles, sorted, as absolute paths. In a build, a file added to or removed from the folder
# makes the next build configure again.
function(md_folder_sources out folder system)
    if(CMAKE_SCRIPT_MODE_FILE)
        file(GLOB sources ${folder}/*.cpp)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    endif()
    list(SORT sources)
    md_platform_sources(kept ${system} ${sources})
    set(${out} ${kept} PARENT_SCOPE)
endfunction()
