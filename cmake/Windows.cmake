# The cross build for Windows (cmake/mingw-w64-x86_64.cmake): Wine as the
# emulator of every Windows program the build runs, and the folder, zip and
# installer that ship the game. Included after Qt is found, before any
# target exists.

find_program(PATAMOKO_WINE wine)
if(NOT PATAMOKO_WINE)
    message(FATAL_ERROR "The Windows build runs its programs under Wine (Debian: wine, wine64)")
endif()

# Qt6_DIR is <prefix>/lib/cmake/Qt6.
cmake_path(GET Qt6_DIR PARENT_PATH qt_cmake_dir)
cmake_path(GET qt_cmake_dir PARENT_PATH qt_lib_dir)
cmake_path(GET qt_lib_dir PARENT_PATH PATAMOKO_WINDOWS_QT_PREFIX)

# The compiler's own runtime DLLs, where the compiler finds them.
set(PATAMOKO_MINGW_RUNTIME)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
    endif()
    list(APPEND PATAMOKO_MINGW_RUNTIME ${path})
endforeach()

# Unix paths as Wine's drive Z: shows them; Windows takes / as a separator too.
function(patamoko_wine_path out)
    set(paths)
    foreach(p IN LISTS ARGN)
        list(APPEND paths "Z:${p}")
    endforeach()
    list(REMOVE_DUPLICATES paths)
    string(JOIN ";" joined ${paths})
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

set(runtime_dirs ${PATAMOKO_WINDOWS_QT_PREFIX}/bin)
foreach(dll IN LISTS PATAMOKO_MINGW_RUNTIME)
    cmake_path(GET dll PARENT_PATH dir)
    list(APPEND runtime_dirs ${dir})
endforeach()
patamoko_wine_path(PATAMOKO_WINEPATH ${runtime_dirs})
# The fonts the window is drawn with on Linux, for the offscreen platform.
set(PATAMOKO_IPA_FONTS /usr/share/fonts/opentype/ipafont-gothic)
patamoko_wine_path(PATAMOKO_WINE_FONTDIR ${PATAMOKO_IPA_FONTS})
set(PATAMOKO_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

set(PATAMOKO_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
configure_file(${PROJECT_SOURCE_DIR}/tools/windows/wine-run.in ${PATAMOKO_WINE_RUN} @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PATAMOKO_WINE_RUN})
# The prefix is made now, once: gtest_discover_tests gives a program a few
# seconds to list its tests, far less than Wine needs to make a prefix.
execute_process(COMMAND ${PATAMOKO_WINE_RUN} cmd /c exit 0 OUTPUT_QUIET RESULT_VARIABLE wine_status)
if(NOT wine_status EQUAL 0)
    message(FATAL_ERROR "Wine does not start (${PATAMOKO_WINE_RUN} cmd: ${wine_status})")
endif()

# The game's folder: the program, the DLLs and plugins it loads, the
# compiler's runtime, the notes and the licences; then a zip of it and, where
# NSIS is installed, an installer.
set(PATAMOKO_WINDOWS_FOLDER ${CMAKE_BINARY_DIR}/patamoko)
set(PATAMOKO_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/patamoko-${PROJECT_VERSION}-windows-x64.zip)
set(PATAMOKO_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/patamoko-${PROJECT_VERSION}-setup.exe)
find_program(PATAMOKO_MAKENSIS makensis)

function(patamoko_windows_folder)
    set(stamp ${CMAKE_BINARY_DIR}/patamoko-folder.stamp)
    set(nsi ${CMAKE_BINARY_DIR}/patamoko.nsi)
    set(PATAMOKO_NSIS_VERSION ${PROJECT_VERSION})
    set(PATAMOKO_NSIS_ICO ${PATAMOKO_ICO})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/patamoko.nsi.in ${nsi} @ONLY)
    set(installer)
    if(PATAMOKO_MAKENSIS)
        set(installer COMMAND ${PATAMOKO_MAKENSIS} -V2 -INPUTCHARSET UTF8
                              -DFOLDER=${PATAMOKO_WINDOWS_FOLDER} -DOUTFILE=${PATAMOKO_WINDOWS_SETUP} ${nsi})
    endif()
    add_custom_command(OUTPUT ${stamp} ${PATAMOKO_WINDOWS_ZIP}
        COMMAND ${CMAKE_COMMAND}
                -DEXE=$<TARGET_FILE:patamoko> -DFOLDER=${PATAMOKO_WINDOWS_FOLDER}
                -DQT_PREFIX=${PATAMOKO_WINDOWS_QT_PREFIX} "-DRUNTIME=${PATAMOKO_MINGW_RUNTIME}"
                -DOBJDUMP=${CMAKE_OBJDUMP} -DSTRIP=${CMAKE_STRIP}
                -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DIPA_FONTS=${PATAMOKO_IPA_FONTS}
                -DZIP=${PATAMOKO_WINDOWS_ZIP}
                -P ${PROJECT_SOURCE_DIR}/cmake/WindowsFolder.cmake
        ${installer}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS patamoko ${PROJECT_SOURCE_DIR}/cmake/WindowsFolder.cmake
                ${PROJECT_SOURCE_DIR}/packaging/windows/FONTS.txt ${nsi}
        COMMENT "Laying out the Windows folder, its zip and installer"
        VERBATIM)
    add_custom_target(patamoko-windows-folder ALL DEPENDS ${stamp})
endfunction()
