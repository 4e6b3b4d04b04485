# Finds the stb single-file libraries (stb_image.h, stb_image_write.h, stb_image_resize.h).
#
#   STB_INCLUDE_DIR   (cache) the folder holding stb_image.h; set it for a copy outside the usual
#                     places. Debian's libstb-dev puts it in /usr/include/stb.
#   Stb_FOUND         whether it was found
#   Stb::Stb          an imported interface target: linking it makes both <stb_image.h> and, when
#                     the folder is named "stb", <stb/stb_image.h> resolve (system includes, so
#                     their warnings stay out of the build's)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb DOC "Folder holding stb_image.h")
mark_as_advanced(STB_INCLUDE_DIR)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Stb REQUIRED_VARS STB_INCLUDE_DIR)

if(Stb_FOUND AND NOT TARGET Stb::Stb)
    set(stb_include_dirs ${STB_INCLUDE_DIR})
    get_filename_component(stb_folder ${STB_INCLUDE_DIR} NAME)
    if(stb_folder STREQUAL "stb")
        get_filename_component(stb_parent ${STB_INCLUDE_DIR} DIRECTORY)
        list(APPEND stb_include_dirs ${stb_parent})
    endif()
    add_library(Stb::Stb INTERFACE IMPORTED)
    set_target_properties(Stb::Stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${stb_include_dirs}")
endif()
