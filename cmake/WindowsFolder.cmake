# Lays out the game's Windows folder and zips it (cmake -P, from
# cmake/Windows.cmake): the program, stripped; the Qt plugins it loads and
# every DLL these and the program import that is not Windows' own; qt.conf;
# the notes; the licences of everything shipped.
#
# -D EXE FOLDER QT_PREFIX RUNTIME (list of MinGW DLLs) OBJDUMP STRIP
#    SOURCE_DIR IPA_FONTS ZIP

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})

# The windows platform, and the style that draws with the system's theme.
set(plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll)

set(candidates ${RUNTIME})
file(GLOB qt_dlls ${QT_PREFIX}/bin/*.dll)
list(APPEND candidates ${qt_dlls})

function(imports binary out)
    execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    set(names)
    foreach(line IN LISTS lines)
        string(REPLACE "DLL Name: " "" name "${line}")
        string(TOLOWER "${name}" name)
        list(APPEND names ${name})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

get_filename_component(exe_name ${EXE} NAME)
file(COPY ${EXE} DESTINATION ${FOLDER})
set(queue ${FOLDER}/${exe_name})
foreach(plugin IN LISTS plugins)
    get_filename_component(dir ${plugin} DIRECTORY)
    file(COPY ${QT_PREFIX}/plugins/${plugin} DESTINATION ${FOLDER}/${dir})
    list(APPEND queue ${FOLDER}/${plugin})
endforeach()

set(shipped)
while(queue)
    list(POP_FRONT queue binary)
    imports(${binary} wanted)
    foreach(name IN LISTS wanted)
        if(name IN_LIST shipped)
            continue()
        endif()
        foreach(candidate IN LISTS candidates)
            get_filename_component(base ${candidate} NAME)
            string(TOLOWER "${base}" lower)
            if(lower STREQUAL name)
                file(COPY ${candidate} DESTINATION ${FOLDER})
                list(APPEND shipped ${name})
                list(APPEND queue ${FOLDER}/${base})
                break()
            endif()
        endforeach()
    endforeach()
endwhile()

file(GLOB_RECURSE binaries ${FOLDER}/*.exe ${FOLDER}/*.dll)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${binary} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Qt looks for its plugins beside the program, not below the prefix it was
# built for.
file(WRITE ${FOLDER}/qt.conf "[Paths]\r\nPrefix = .\r\nPlugins = .\r\n")

# Notes and licences, with Windows line ends.
function(ship source target)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${FOLDER}/${target} "${text}")
endfunction()
ship(${SOURCE_DIR}/packaging/windows/FONTS.txt FONTS.txt)
ship(${SOURCE_DIR}/LICENSE LICENSE.txt)
ship(/usr/share/doc/libqt6core6/copyright licenses/Qt-copyright.txt)
ship(/usr/share/common-licenses/LGPL-3 licenses/LGPL-3.txt)
ship(/usr/share/common-licenses/GPL-3 licenses/GPL-3.txt)
ship(/usr/share/doc/gcc-mingw-w64-base/copyright licenses/gcc-runtime-copyright.txt)
ship(/usr/share/doc/mingw-w64-common/copyright licenses/mingw-w64-copyright.txt)

# The zip: the folder itself, so that it unpacks as patamoko\.
get_filename_component(parent ${FOLDER} DIRECTORY)
get_filename_component(folder_name ${FOLDER} NAME)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${folder_name}
                WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
