# SDL2 for every target that opens windows or plays sound: PkgConfig::SDL2, found once for the
# whole build.
#
# On Windows, SDL's pkg-config file also asks for its own entry point: "-Dmain=SDL_main" (every
# main() renamed), SDL2main and -mwindows (a windowed program). This build's programs keep their
# own main() and choose their subsystem themselves (the player is windowed, mdtool and the tests
# are console programs), so those parts are taken out of the target here.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)

if(WIN32)
    foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS INTERFACE_LINK_LIBRARIES
                     INTERFACE_LINK_OPTIONS)
        get_target_property(values PkgConfig::SDL2 ${property})
        if(values)
            list(FILTER values EXCLUDE REGEX "^(-Dmain=SDL_main|main=SDL_main|-mwindows|-lSDL2main|SDL2main|.*libSDL2main\\.a)$")
            set_target_properties(PkgConfig::SDL2 PROPERTIES ${property} "${values}")
        endif()
    endforeach()
endif()
