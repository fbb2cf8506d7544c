// The built-in level data: one row per stage, in play order, from which
// the three stored arrays are built.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

namespace patamoko {

inline constexpr int CellCount = 25; // 5x5, row-major, row 0 at the top
inline constexpr int BoardSide = 5;

// Cell codes are the ASCII characters themselves.
inline constexpr int32_t CellEmpty = '0';
inline constexpr int32_t CellPiece = '1';
inline constexpr int32_t CellSpecial = '2';

// One stored board: 25 one-byte cell codes.
using StageBoard = std::array<signed char, CellCount>;

struct StageRow {
    StageBoard start;
    StageBoard goal;
    signed char par; // a plain number of turns, not a character

    // Takes boards of exactly 25 characters: a row of the wrong length does
    // not compile.
    consteval StageRow(const char (&s)[CellCount + 1], const char (&g)[CellCount + 1], int p)
        : start(Board(s)), goal(Board(g)), par(static_cast<signed char>(p)) {}

private:
    static consteval StageBoard Board(const char (&row)[CellCount + 1]) {
        StageBoard board{};
        for (int i = 0; i < CellCount; ++i)
            board[i] = static_cast<signed char>(row[i]);
        return board;
    }
};

// A new stage is a new row here; the count follows, and so do the documents
// that state it (core/StageFacts.cmake reads these lines). Keep one row per
// line, as {"start", "goal", par}.
inline constexpr StageRow StageRows[] = {
    {"0000000000000000000010000", "0000000000000000000000100", 1}, // 1
    {"0000000000000010000010000", "0000000000000010000000100", 1}, // 2
    {"1000001001000000000000010", "1000001001000000000001000", 1}, // 3
    {"0000000110000000000000000", "0000000010000000010000000", 1}, // 4
    {"0000000000000011001000000", "0000000000001001001000000", 1}, // 5
    {"0000000000000001011000000", "0000000000000100001001000", 2}, // 6
    {"0000001000000000000011000", "0000000110000000000010000", 2}, // 7
    {"0010000000000010101000000", "0010000000100000001000001", 2}, // 8
    {"0000000100000000000001000", "0000000000000001000001000", 2}, // 9
    {"0010000010000100000001000", "0010000100000000001001000", 2}, // 10
    {"0110000000000000001000000", "0010010000000000001000000", 2}, // 11
    {"0010002000001000100000001", "1010001020000000000000001", 2}, // 12
    {"0000000000000000000010000", "0000000000000000100000000", 2}, // 13
    {"0000001000000000011000000", "0000000010100000010000000", 3}, // 14
    {"0000001000000010000000000", "1000000000100000000000000", 3}, // 15
    {"0000000000000001110000000", "0100010000100000000000000", 3}, // 16
    {"0001000000000110001000001", "0000010000100110000000001", 3}, // 17
    {"1000000000101000001000000", "0010000000100010100000000", 3}, // 18
    {"0001000010000000000000000", "0000000000010000000000100", 3}, // 19
    {"0100000001010000000000010", "0000010100000100000001000", 3}, // 20
    {"0000000000000100002000000", "0000010000000000000020000", 3}, // 21
    {"0001000120000000000000010", "0000000000210100000100000", 3}, // 22
    {"0021001000000000100000000", "1000000000100000210000000", 3}, // 23
    {"0001000000000001000000000", "0000000000010000000000010", 4}, // 24
    {"0100001000010000000000000", "0000010000000011000000000", 4}, // 25
    {"0000001100001000000000010", "1000010000100000010000000", 4}, // 26
    {"0000100000000200000000100", "1000000000000000001000020", 4}, // 27
    {"0000010000100000000000101", "0010001000010010000000000", 4}, // 28
    {"0000000000112110000000000", "0120000110000000000000100", 4}, // 29
    {"0010000010110011000000000", "0000001000011010001100000", 5}, // 30
};

inline constexpr int StageCount = static_cast<int>(std::size(StageRows));

// The stored table, in the game's own form: row n of each is stage n.
extern const std::array<StageBoard, StageCount> StageStart;
extern const std::array<StageBoard, StageCount> StageGoal;
extern const std::array<signed char, StageCount> StagePar;

} // namespace patamoko
