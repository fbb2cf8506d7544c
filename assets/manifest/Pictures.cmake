# The files of the picture manifest (Manifest.h), read from its rows so that
# a new or renamed picture reaches the build without a second edit:
#   PATAMOKO_PICTURES    every file in assets/ the manifest names
#   PATAMOKO_ICON_FILE   the icon's file name
# The artwork tests check these against the compiled manifest.
set(picture_manifest ${CMAKE_CURRENT_LIST_DIR}/Manifest.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture_manifest})
file(STRINGS ${picture_manifest} picture_rows REGEX "^ *{\"[^\"]+\", \"[^\"]+\",")
set(PATAMOKO_PICTURES)
set(PATAMOKO_ICON_FILE)
foreach(row IN LISTS picture_rows)
    string(REGEX MATCH "^ *{\"[^\"]+\", \"([^\"]+)\"" _ "${row}")
    set(file ${CMAKE_MATCH_1})
    list(APPEND PATAMOKO_PICTURES ${file})
    if(row MATCHES "Kind::Icon")
        set(PATAMOKO_ICON_FILE ${file})
    endif()
endforeach()
if(NOT PATAMOKO_PICTURES OR NOT PATAMOKO_ICON_FILE)
    message(FATAL_ERROR "no picture rows or no icon found in ${picture_manifest}")
endif()
