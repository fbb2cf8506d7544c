/*
 * Turns the rows of StageRows into three parallel arrays entirely at compile time: Column copies
 * one member of every row, picked by a member pointer, and constinit rejects an initialiser that
 * would need run-time work.
 */
#include "StageTable.h"

namespace patamoko {

namespace {

// One column of StageRows, built by the compiler.
template <typename T, typename Field> consteval std::array<T, StageCount> Column(Field field) {
    std::array<T, StageCount> column{};
    for (int n = 0; n < StageCount; ++n)
        column[n] = StageRows[n].*field;
    return column;
}

} // namespace

constinit const std::array<StageBoard, StageCount> StageStart =
    Column<StageBoard>(&StageRow::start);
constinit const std::array<StageBoard, StageCount> StageGoal = Column<StageBoard>(&StageRow::goal);
constinit const std::array<signed char, StageCount> StagePar = Column<signed char>(&StageRow::par);

} // namespace patamoko
