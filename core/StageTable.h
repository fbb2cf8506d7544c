// The built-in level data: 30 stages of start board, goal board and par.
#pragma once

#include <array>
#include <cstdint>

namespace patamoko {

inline constexpr int StageCount = 30;
inline constexpr int CellCount = 25; // 5x5, row-major, row 0 at the top
inline constexpr int BoardSide = 5;

// Cell codes are the ASCII characters themselves.
inline constexpr int32_t CellEmpty = '0';
inline constexpr int32_t CellPiece = '1';
inline constexpr int32_t CellSpecial = '2';

// One stored board: 25 one-byte cell codes.
using StageBoard = std::array<signed char, CellCount>;

extern const std::array<StageBoard, StageCount> StageStart;
extern const std::array<StageBoard, StageCount> StageGoal;
// Plain numbers (1 to 5), not characters.
extern const std::array<signed char, StageCount> StagePar;

} // namespace patamoko
