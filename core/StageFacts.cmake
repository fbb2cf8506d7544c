# The stage facts the documents state, read from the stage table itself so
# that a new row reaches them without a second edit:
#   PATAMOKO_STAGE_COUNT           the number of stages
#   PATAMOKO_SPECIAL_STAGES        the stages (1-based) that hold a special piece
#   PATAMOKO_SPECIAL_STAGES_TEXT   the same as words: "12, 21 and 29"
# The core tests check these against the compiled table.
set(stage_table ${CMAKE_CURRENT_LIST_DIR}/StageTable.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stage_table})
file(STRINGS ${stage_table} stage_rows
     REGEX "^ *{\"[0-9]+\", \"[0-9]+\", [0-9]+},")
list(LENGTH stage_rows PATAMOKO_STAGE_COUNT)
if(PATAMOKO_STAGE_COUNT EQUAL 0)
    message(FATAL_ERROR "no stage rows found in ${stage_table}")
endif()
set(PATAMOKO_SPECIAL_STAGES)
set(stage 0)
foreach(row IN LISTS stage_rows)
    math(EXPR stage "${stage} + 1")
    if(row MATCHES "^ *{\"[0-9]*2")
        list(APPEND PATAMOKO_SPECIAL_STAGES ${stage})
    endif()
endforeach()
list(LENGTH PATAMOKO_SPECIAL_STAGES special_count)
if(special_count LESS 2)
    set(PATAMOKO_SPECIAL_STAGES_TEXT "${PATAMOKO_SPECIAL_STAGES}")
else()
    list(POP_BACK PATAMOKO_SPECIAL_STAGES last)
    list(JOIN PATAMOKO_SPECIAL_STAGES ", " PATAMOKO_SPECIAL_STAGES_TEXT)
    string(APPEND PATAMOKO_SPECIAL_STAGES_TEXT " and ${last}")
    list(APPEND PATAMOKO_SPECIAL_STAGES ${last})
endif()
