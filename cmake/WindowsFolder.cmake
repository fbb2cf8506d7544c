# Lays out the game's Windows folder and zips it (cmake -P, from
# cmake/Windows.cmake): the program, one file with its runtime linked in,
# stripped; the IPA fonts it falls back on, unchanged, with their licence;
# a short read-me; the licences of the game and of the runtime.
#
# -D EXE FOLDER STRIP SOURCE_DIR FONTS (list) FONT_LICENCE README ZIP

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})

get_filename_component(exe_name ${EXE} NAME)
file(COPY ${EXE} DESTINATION ${FOLDER})
execute_process(COMMAND ${STRIP} --strip-unneeded ${FOLDER}/${exe_name} COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${FONTS} DESTINATION ${FOLDER})

# Texts with Windows line ends; the read-me with a byte order mark, so that
# every Notepad reads its Japanese as UTF-8.
function(ship source target)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    if(ARGN)
        string(ASCII 239 187 191 bom)
        string(PREPEND text "${bom}")
    endif()
    file(WRITE ${FOLDER}/${target} "${text}")
endfunction()
ship(${README} README.txt bom)
ship(${FONT_LICENCE} IPA_Font_License.txt)
ship(${SOURCE_DIR}/LICENSE LICENSE.txt)
ship(/usr/share/doc/gcc-mingw-w64-base/copyright licenses/gcc-runtime-copyright.txt)
ship(/usr/share/doc/mingw-w64-common/copyright licenses/mingw-w64-copyright.txt)

# The zip: the folder itself, so that it unpacks as patamoko\.
get_filename_component(parent ${FOLDER} DIRECTORY)
get_filename_component(folder_name ${FOLDER} NAME)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${folder_name}
                WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
