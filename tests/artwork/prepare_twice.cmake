# Runs patamoko-prepare twice, the C library's allocator filling new
# memory with other bytes each time (MALLOC_PERTURB_), and fails unless
# both runs write the same file: every prepared pixel is drawn, none is
# what the memory held (a bevel drawn on an image never filled).
# cmake -DPREPARE=tool -DASSETS=dir -DOUT=prefix -P prepare_twice.cmake
set(digests)
foreach(perturb 17 238)
    set(out ${OUT}-${perturb}.cpp)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                            MALLOC_PERTURB_=${perturb} ${PREPARE} ${ASSETS} ${out}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "patamoko-prepare failed (${result}) with MALLOC_PERTURB_=${perturb}")
    endif()
    file(SHA256 ${out} digest)
    list(APPEND digests ${digest})
endforeach()
list(GET digests 0 first)
list(GET digests 1 second)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "two preparations differ: ${OUT}-17.cpp and ${OUT}-238.cpp")
endif()
file(REMOVE ${OUT}-17.cpp ${OUT}-238.cpp)
message(STATUS "two preparations, the same bytes")
