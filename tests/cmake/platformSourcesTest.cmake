# Checks the choice of platform files: the suffix rule on a made-up folder for several systems,
# then the listing script on the project's own folders for Windows and Linux.
#   cmake -DPROJECT_ROOT=<root> -P tests/cmake/platformSourcesTest.cmake

include(${PROJECT_ROOT}/cmake/platformSources.cmake)

set(failures 0)
# expect(VARIABLE what): VARIABLE holds a true value.
macro(expect variable what)
    if(NOT ${variable})
        message(NOTICE "expected: ${what}")
        math(EXPR failures "${failures} + 1")
    endif()
endmacro()

# --- The rule, one line per system: what a folder of every kind of file compiles ---
set(folder shared.cpp sharedPosix.cpp sharedLinux.cpp sharedWindows.cpp Linux.cpp PosixNotes.cpp
           dir/WindowsLayout.cpp)
foreach(case IN ITEMS
        "Linux|shared.cpp;sharedPosix.cpp;sharedLinux.cpp;Linux.cpp;PosixNotes.cpp;dir/WindowsLayout.cpp"
        "Windows|shared.cpp;sharedWindows.cpp;Linux.cpp;PosixNotes.cpp;dir/WindowsLayout.cpp"
        "Darwin|shared.cpp;sharedPosix.cpp;Linux.cpp;PosixNotes.cpp;dir/WindowsLayout.cpp"
        "FreeBSD|shared.cpp;sharedPosix.cpp;Linux.cpp;PosixNotes.cpp;dir/WindowsLayout.cpp")
    string(REPLACE "|" ";" fields "${case}")
    list(POP_FRONT fields system)
    md_platform_sources(kept ${system} ${folder})
    set(same FALSE)
    if("${kept}" STREQUAL "${fields}")
        set(same TRUE)
    endif()
    expect(same "${system} compiles ${fields}, not ${kept}")
endforeach()
# "Linux.cpp" alone is a shared file of that name (the suffix follows a name), as is a name that
# only contains a system's name ("PosixNotes.cpp", "WindowsLayout.cpp").

# --- The project's folders, as the listing script prints them ---
function(list_for system out)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSYSTEM=${system} -P ${PROJECT_ROOT}/cmake/listSources.cmake
                    OUTPUT_VARIABLE text RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(NOTICE "listSources.cmake for ${system} failed: ${result}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
list_for(Windows windows)
list_for(Linux linux)

# True when the line of `folder` in `listing` names `file`.
function(lists listing folder file out)
    string(REGEX MATCH "(^|\n)${folder}: [^\n]*" line "${listing}")
    string(REGEX MATCH " ${file}( |$)" found "${line}")
    if(found)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

lists("${linux}" host/os AsyncIoLinux.cpp in)
expect(in "the io_uring engine in the Linux build")
lists("${windows}" host/os AsyncIoLinux.cpp in)
set(absent TRUE)
if(in)
    set(absent FALSE)
endif()
expect(absent "no io_uring engine in the Windows build")
lists("${linux}" host/os fileSystemPosix.cpp in)
expect(in "the POSIX file calls in the Linux build")
lists("${windows}" host/os fileSystemPosix.cpp in)
set(absent TRUE)
if(in)
    set(absent FALSE)
endif()
expect(absent "no POSIX file calls in the Windows build")
lists("${windows}" host/os fileSystemWindows.cpp in)
expect(in "the Windows file calls in the Windows build")
lists("${linux}" host/os fileSystemWindows.cpp in)
set(absent TRUE)
if(in)
    set(absent FALSE)
endif()
expect(absent "no Windows file calls in the Linux build")
foreach(shared IN ITEMS "host/os AsyncIo.cpp" "host/os AsyncIoWorker.cpp" "host/os AlertQueue.cpp" "vfs ZipArchive.cpp" "app DiskApp.cpp")
    string(REPLACE " " ";" pair "${shared}")
    lists("${linux}" ${pair} in_linux)
    lists("${windows}" ${pair} in_windows)
    set(both FALSE)
    if(in_linux AND in_windows)
        set(both TRUE)
    endif()
    expect(both "the shared ${shared} in both builds")
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} expectation(s) failed")
endif()
