# Prints, per library folder, the sources a build for another system would compile:
#
#     cmake -DSYSTEM=Windows -P cmake/listSources.cmake
#
# SYSTEM is a CMake system name (Linux, Windows, Darwin, FreeBSD, ...; default: this machine's).
# One line per folder, "folder: file file ...", folders in path order. A library folder is one
# whose CMakeLists.txt makes its library with md_library or picks its sources with
# md_platform_sources.

include(${CMAKE_CURRENT_LIST_DIR}/platformSources.cmake)

if(NOT SYSTEM)
    set(SYSTEM ${CMAKE_HOST_SYSTEM_NAME})
endif()
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

file(GLOB_RECURSE lists RELATIVE ${root} ${root}/*/CMakeLists.txt)
list(SORT lists)
foreach(list_file IN LISTS lists)
    if(list_file MATCHES "^(build|tests|fuzz|bench)")
        continue()
    endif()
    file(STRINGS ${root}/${list_file} uses REGEX "md_library\\(|md_folder_sources\\(|md_platform_sources\\(")
    if(NOT uses)
        continue()
    endif()
    get_filename_component(folder ${list_file} DIRECTORY)
    md_folder_sources(sources ${root}/${folder} ${SYSTEM})
    set(names)
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME)
        list(APPEND names ${name})
    endforeach()
    list(JOIN names " " line)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${folder}: ${line}")
endforeach()
