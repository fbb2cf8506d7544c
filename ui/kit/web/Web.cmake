# The browser build (emscripten): what the top CMakeLists builds instead of
# the Qt one. Every object is compiled with exceptions caught (the
# exception box), and each program becomes a site by patamoko_web_site.
set(PATAMOKO_LINUX_BUILD "" CACHE PATH
    "The Linux build tree whose prepared pictures (its web-pictures target) the site serves")
if(NOT PATAMOKO_LINUX_BUILD OR NOT EXISTS ${PATAMOKO_LINUX_BUILD}/web-pictures/PreparedPictures.cpp)
    message(FATAL_ERROR "The browser build serves the pictures a Linux build prepared: build its "
                        "web-pictures target and pass -DPATAMOKO_LINUX_BUILD=<that tree> (make web does)")
endif()
set(PATAMOKO_WEB_PICTURES ${PATAMOKO_LINUX_BUILD}/web-pictures)

add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(patamoko_web_dir ${CMAKE_CURRENT_LIST_DIR})

# Node.js and Debian's jsdom (node-jsdom) make each site's page at build
# time (snapshot.js).
find_program(PATAMOKO_NODE NAMES nodejs node REQUIRED)
set(PATAMOKO_NODE_MODULES /usr/share/nodejs CACHE PATH "Where node finds jsdom")
if(NOT EXISTS ${PATAMOKO_NODE_MODULES}/jsdom)
    message(FATAL_ERROR "jsdom is missing from ${PATAMOKO_NODE_MODULES}: install node-jsdom "
                        "(make web does)")
endif()

# Makes `target` (an executable linking patamoko_kit) the site in `site`:
# index.html, the script, the wasm and pictures/. The page holds the
# program's first window, which it shows with no more than itself, and
# runs the program after; the script holds the pictures (PICTURES: their
# names, all the prepared pictures if none are named) as data: addresses,
# none fetched on its own. Asyncify instruments only the functions that
# can be on the stack when a notice waits: the kit's own (below) and the
# program's, named in ASYNC_PATH as the wasm names them (demangled, '*'
# for any run of characters).
function(patamoko_web_site target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SITE" "ASYNC_PATH;PICTURES")
    set(async ${CMAKE_CURRENT_BINARY_DIR}/${target}-async-path.txt)
    # The kit's part: the two events, the notice, and the std::function
    # calls between them and the program's handlers.
    set(path kit_click kit_key_up "TApplication::MessageBox*"
             "std::__2::__function::*" ${arg_ASYNC_PATH})
    list(JOIN path "\n" lines)
    file(GENERATE OUTPUT ${async} CONTENT "${lines}\n")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_SITE}
                                               OUTPUT_NAME ${target} SUFFIX .js)
    target_link_options(${target} PRIVATE
        -sENVIRONMENT=web -sFILESYSTEM=0 -sSUPPORT_LONGJMP=0 -sMALLOC=emmalloc
        -sINITIAL_MEMORY=1MB -sTOTAL_STACK=64KB -sALLOW_MEMORY_GROWTH=1
        -sASYNCIFY -sASYNCIFY_IMPORTS=[kit_notice] -sASYNCIFY_ONLY=@${async}
        "-sEXPORTED_FUNCTIONS=[_main,_kit_click,_kit_key_up,_kit_whole_scale]"
        -sINCOMING_MODULE_JS_API=[])
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${async})

    set(PAGE_TITLE "${PATAMOKO_TITLE}")
    set(PAGE_SCRIPT ${target}.js)
    set(PAGE_WASM ${target}.wasm)
    # By default every prepared picture.
    if(NOT arg_PICTURES)
        file(STRINGS ${PATAMOKO_WEB_PICTURES}/pictures.txt files)
        foreach(file IN LISTS files)
            get_filename_component(name ${file} NAME_WE)
            list(APPEND arg_PICTURES ${name})
        endforeach()
    endif()
    set(held)
    foreach(name IN LISTS arg_PICTURES)
        list(APPEND held ${PATAMOKO_WEB_PICTURES}/pictures/${name}.png)
    endforeach()
    set(pictures_js ${CMAKE_CURRENT_BINARY_DIR}/${target}-pictures.js)
    add_custom_command(OUTPUT ${pictures_js}
        COMMAND ${PATAMOKO_NODE} ${patamoko_web_dir}/pictures.js ${pictures_js} ${held}
        DEPENDS ${patamoko_web_dir}/pictures.js ${held}
        COMMENT "The pictures of ${target} as data: addresses"
        VERBATIM)
    add_custom_target(${target}-pictures DEPENDS ${pictures_js})
    add_dependencies(${target} ${target}-pictures)
    target_link_options(${target} PRIVATE "SHELL:--pre-js ${pictures_js}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${pictures_js})
    # The page with the program's first window in it, as the program made
    # it under jsdom (snapshot.js): shown by the browser before the
    # program runs, taken over by the program once it does.
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}-page.html)
    configure_file(${patamoko_web_dir}/page.html.in ${page} @ONLY)
    add_custom_command(OUTPUT ${arg_SITE}/index.html
        COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${PATAMOKO_NODE_MODULES}
                ${PATAMOKO_NODE} ${patamoko_web_dir}/snapshot.js ${page}
                ${arg_SITE}/${target}.js ${arg_SITE}/${target}.wasm ${arg_SITE}/index.html
        DEPENDS ${page} ${target} ${patamoko_web_dir}/snapshot.js
        COMMENT "The page of ${target} with its first window"
        VERBATIM)
    # The files too: the icons, and those the page does not hold.
    set(site_files ${arg_SITE}/index.html)
    file(GLOB pictures ${PATAMOKO_WEB_PICTURES}/pictures/*.png)
    foreach(picture IN LISTS pictures)
        get_filename_component(name ${picture} NAME)
        add_custom_command(OUTPUT ${arg_SITE}/pictures/${name}
            COMMAND ${CMAKE_COMMAND} -E copy ${picture} ${arg_SITE}/pictures/${name}
            DEPENDS ${picture}
            VERBATIM)
        list(APPEND site_files ${arg_SITE}/pictures/${name})
    endforeach()
    add_custom_target(${target}-site ALL DEPENDS ${site_files})
endfunction()
