# Debian's hardening for the whole build, as dpkg-buildflags gives it to a
# package built with hardening=+all: stack protector, format checks,
# _FORTIFY_SOURCE, full RELRO and immediate binding. Included from the top
# level before any target; where dpkg-buildflags is missing nothing changes.
#
# Only the hardening is taken. Optimisation and debug information stay the
# build type's (dpkg's -g -O2 would override a Debug build), and the
# reproducible-build path mapping stays off, since it would rewrite the
# source paths in a developer's debug information. DEB_*FLAGS_APPEND and
# the other variables dpkg-buildflags reads still apply.
#
# Sets PATAMOKO_HARDENED, and PATAMOKO_FORTIFY_GENEX: a generator expression
# that is 1 in the configurations built with _FORTIFY_SOURCE.
# Not for the browser build: wasm has no stack protector or RELRO to turn on.
set(patamoko_dpkg_default ON)
if(EMSCRIPTEN)
    set(patamoko_dpkg_default OFF)
endif()
option(PATAMOKO_DPKG_BUILDFLAGS "Add the hardening flags of dpkg-buildflags where it is installed"
       ${patamoko_dpkg_default})
set(PATAMOKO_HARDENED OFF)
set(PATAMOKO_FORTIFY_GENEX 0)
find_program(PATAMOKO_DPKG_BUILDFLAGS_TOOL dpkg-buildflags)
mark_as_advanced(PATAMOKO_DPKG_BUILDFLAGS_TOOL)

function(patamoko_dpkg_flags flag out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
                ${PATAMOKO_DPKG_BUILDFLAGS_TOOL} --get ${flag}
        OUTPUT_VARIABLE value
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${flag} failed (${status})")
    endif()
    separate_arguments(value UNIX_COMMAND "${value}")
    list(FILTER value EXCLUDE REGEX "^-(O.*|g[0-9]*)$")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# The flags are those of an ELF build for Debian (-z relro, -z now); a
# cross build for Windows has none of them.
if(PATAMOKO_DPKG_BUILDFLAGS AND PATAMOKO_DPKG_BUILDFLAGS_TOOL AND NOT WIN32)
    patamoko_dpkg_flags(CPPFLAGS cppflags)
    patamoko_dpkg_flags(CXXFLAGS cxxflags)
    patamoko_dpkg_flags(LDFLAGS ldflags)

    # _FORTIFY_SOURCE needs an optimised build (glibc warns otherwise). The
    # sanitizer build leaves it out: the checked _chk variants it calls are
    # not intercepted by AddressSanitizer, which would then miss overflows.
    set(fortify ${cppflags})
    list(FILTER fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
    list(FILTER cppflags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
    if(PATAMOKO_SANITIZE)
        set(fortify)
    endif()
    set(PATAMOKO_HARDENED ON)
    if(fortify)
        set(PATAMOKO_FORTIFY_GENEX $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    else()
        set(PATAMOKO_FORTIFY_GENEX 0)
    endif()

    add_compile_options(${cppflags} ${cxxflags})
    foreach(f IN LISTS fortify)
        add_compile_options($<${PATAMOKO_FORTIFY_GENEX}:${f}>)
    endforeach()
    add_link_options(${ldflags})
    string(JOIN " " shown ${cppflags} ${cxxflags} ${fortify} ${ldflags})
    message(STATUS "Hardening from dpkg-buildflags: ${shown}")
endif()
