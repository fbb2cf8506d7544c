# The cross build for Windows (cmake/mingw-w64-x86_64.cmake): one program
# file on the Windows API, Wine as the emulator of every Windows program
# the build runs, GoogleTest built here from Debian's sources, and the
# folder, zip and installer that ship the game. Included before any target
# exists; no Qt is looked for.

find_program(PATAMOKO_WINE wine)
if(NOT PATAMOKO_WINE)
    message(FATAL_ERROR "The Windows build runs its programs under Wine (Debian: wine, wine64)")
endif()

# One program file: the compiler's runtime (libstdc++, libgcc, winpthreads)
# linked in, and Windows 8 as the oldest system it starts on.
add_link_options(-static -Wl,--major-subsystem-version,6,--minor-subsystem-version,2
                 -Wl,--major-os-version,6,--minor-os-version,2)

# Unix paths as Wine's drive Z: shows them.
function(patamoko_wine_path out path)
    set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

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

# The Linux build of the same sources: its host tools make the pictures,
# its window is what the Windows one is compared with.
set(PATAMOKO_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
    "The Linux build whose tools and window the Windows build uses")

# GoogleTest for MinGW, from the sources Debian's googletest package puts
# in /usr/src, as static libraries of this build; find_package(GTest)
# finds them through the configuration file written here.
set(PATAMOKO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(PATAMOKO_BUILD_TESTS AND EXISTS ${PATAMOKO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${PATAMOKO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set(gtest_config ${CMAKE_BINARY_DIR}/googletest-config)
    file(WRITE ${gtest_config}/GTestConfig.cmake
         "# The in-tree GoogleTest of the Windows build (cmake/Windows.cmake).\n"
         "set(GTest_FOUND TRUE)\n")
    set(GTest_DIR ${gtest_config} CACHE PATH "" FORCE)
endif()

# The game's folder: the program, the fonts it falls back on with their
# licence, and a read-me; then a zip of it and, where NSIS is installed, an
# installer.
set(PATAMOKO_WINDOWS_FOLDER ${CMAKE_BINARY_DIR}/patamoko)
set(PATAMOKO_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/patamoko-${PROJECT_VERSION}-windows-x64.zip)
set(PATAMOKO_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/patamoko-${PROJECT_VERSION}-setup.exe)
# The fonts shipped beside the program, unchanged (Debian: fonts-ipafont-gothic).
set(PATAMOKO_IPA_FONTS /usr/share/fonts/opentype/ipafont-gothic)
set(PATAMOKO_IPA_FONT_FILES ${PATAMOKO_IPA_FONTS}/ipagp.ttf ${PATAMOKO_IPA_FONTS}/ipag.ttf)
set(PATAMOKO_IPA_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright)
find_program(PATAMOKO_MAKENSIS makensis)
# The game's window class, by which the installer knows the game runs.
set(PATAMOKO_WINDOW_CLASS "patamoko.TForm")


function(patamoko_windows_folder)
    set(stamp ${CMAKE_BINARY_DIR}/patamoko-folder.stamp)
    set(nsi ${CMAKE_BINARY_DIR}/patamoko.nsi)
    set(readme ${CMAKE_BINARY_DIR}/README.txt)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${readme} @ONLY)
    set(PATAMOKO_NSIS_ICO ${PATAMOKO_ICO})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/patamoko.nsi.in ${nsi} @ONLY)
    set(installer)
    if(PATAMOKO_MAKENSIS)
        set(installer COMMAND ${PATAMOKO_MAKENSIS} -V2 -INPUTCHARSET UTF8
                              -DFOLDER=${PATAMOKO_WINDOWS_FOLDER} -DOUTFILE=${PATAMOKO_WINDOWS_SETUP} ${nsi})
    endif()
    add_custom_command(OUTPUT ${stamp} ${PATAMOKO_WINDOWS_ZIP}
        COMMAND ${CMAKE_COMMAND}
                -DEXE=$<TARGET_FILE:patamoko> -DFOLDER=${PATAMOKO_WINDOWS_FOLDER} -DSTRIP=${CMAKE_STRIP}
                -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DFONTS=${PATAMOKO_IPA_FONT_FILES}"
                -DFONT_LICENCE=${PATAMOKO_IPA_LICENCE} -DREADME=${readme} -DZIP=${PATAMOKO_WINDOWS_ZIP}
                -P ${PROJECT_SOURCE_DIR}/cmake/WindowsFolder.cmake
        ${installer}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS patamoko ${PROJECT_SOURCE_DIR}/cmake/WindowsFolder.cmake ${readme} ${nsi}
                ${PATAMOKO_IPA_FONT_FILES}
        COMMENT "Laying out the Windows folder, its zip and installer"
        VERBATIM)
    add_custom_target(patamoko-windows-folder ALL DEPENDS ${stamp})
endfunction()
