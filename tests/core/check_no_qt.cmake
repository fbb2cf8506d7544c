# Fails if any file of the core includes a Qt header.
file(GLOB files ${SOURCES}/*.h ${SOURCES}/*.cpp)
foreach(f ${files})
    file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*[<\"]Q")
    if(hits)
        message(FATAL_ERROR "${f} includes Qt: ${hits}")
    endif()
endforeach()
