// The rules of the game: the one puzzle state, the frame position and the
// operations that change them. The core drives the display only through
// GameView and knows nothing of windows.
//
// The names are the game's own, several of them romanised Japanese:
//   Ban   盤  the board (a board cell's picture is Ban00..Ban24)
//   Koma  駒  a piece: '1' an ordinary one, '2' the special one
//   Waku  枠  the 3x3 frame; WakuPos is where it stands, 1..9 as on a keypad
//   Te    手  a turn; MoveCount counts them, ParMoves is the stage's par
//   a trailing s: the small copy in the goal picture (Ban07s, Koma1s)
#pragma once

#include "StageTable.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace patamoko {

using Cells = std::array<int32_t, CellCount>;

struct TPuzzleState {
    Cells Board;       // the current board, cell codes 48..50
    Cells Goal;        // the goal of the current stage; changed only by LoadStage
    int32_t MoveCount; // turns made in this stage, 0..MaxMoveCount
    int32_t ParMoves;  // par of this stage
    int32_t StageNo;   // 0-based; the player sees StageNo + 1
};

// The single instances for the whole program; only the core writes them.
extern TPuzzleState PuzzleState;
extern int32_t WakuPos; // 1..9 in numeric-keypad layout (7 8 9 / 4 5 6 / 1 2 3)

// Direction codes of MoveWaku, numbered like the keypad arrows.
inline constexpr int32_t DirDown = 2;
inline constexpr int32_t DirLeft = 4;
inline constexpr int32_t DirRight = 6;
inline constexpr int32_t DirUp = 8;

// Turn kinds of DoTurn and TurnBlock, as seen on the screen.
inline constexpr int32_t TurnCW = 0;
inline constexpr int32_t TurnCCW = 1;

inline constexpr int32_t MaxMoveCount = 99;
inline constexpr int32_t StartWakuPos = 7;

// The notices of CheckClear (UTF-8).
inline constexpr std::string_view NoticeCaption = "メッセージ";
inline constexpr std::string_view NoticeClear = "クリアー";
inline constexpr std::string_view NoticeAllClear = "全ステージクリアー";
inline constexpr std::string_view NoticeClosing = "サンプルはいかがでしたか？\n"
                                                  "実際の『ぱたもこ』は数倍難解です。\n"
                                                  "ご構入の検討をお願いします。";

// The six view operations, as one table of plain functions: the window
// fills it with its own, tests with recording ones. The first four read
// PuzzleState when called; ShowNotice returns only once the player has
// dismissed the notice.
struct GameView {
    void (*ShowStage)();
    void (*ShowTe)();
    void (*DrawBoard)();
    void (*DrawGoal)();
    void (*PlaceWaku)(int32_t pos);
    void (*ShowNotice)(std::string_view text, std::string_view caption);
};

// The view the operations drive, which must outlive its use; nullptr
// restores the do-nothing view.
void SetGameView(const GameView* view);

// Top-left cell of the 3x3 block under frame position pos (1..9).
constexpr int BlockTopLeft(int32_t pos) {
    const int row = 2 - (pos - 1) / 3; // keypad rows count upward
    const int col = (pos - 1) % 3;
    return row * BoardSide + col;
}

// One cell of a quarter turn: the cell at offset `to` from the block's
// top-left cell takes the old value at offset `from`. The centre (+6) stays.
struct CellMove {
    int8_t to;
    int8_t from;
};
using TurnTable = std::array<CellMove, 8>;
inline constexpr std::array<TurnTable, 2> TurnMoves = {{
    // TurnCW
    {{{0, 10}, {1, 5}, {2, 0}, {5, 11}, {7, 1}, {10, 12}, {11, 7}, {12, 2}}},
    // TurnCCW
    {{{0, 2}, {1, 7}, {2, 12}, {5, 1}, {7, 11}, {10, 0}, {11, 5}, {12, 10}}},
}};

// Turns the block at pos of any board held as 25 cells.
template <typename Board> void TurnCells(Board& board, int32_t pos, int32_t kind) {
    const int c = BlockTopLeft(pos);
    const Board old = board;
    for (const CellMove m : TurnMoves[kind])
        board[c + m.to] = old[c + m.from];
}

// One core operation as a player starts it: MoveWaku(code) or DoTurn(code).
struct Op {
    enum Kind : uint8_t { Move, Turn } kind;
    int32_t code; // a direction code for Move, a turn kind for Turn
    bool operator==(const Op&) const = default;
};

// The keypad digits 1 to 6, in order, copy the block of six buttons: 4 5 6
// are its upper row (turn counter-clockwise, frame up, turn clockwise),
// 1 2 3 its lower row (frame left, down, right).
inline constexpr std::array<Op, 6> KeypadOps = {{
    {Op::Move, DirLeft},
    {Op::Move, DirDown},
    {Op::Move, DirRight},
    {Op::Turn, TurnCCW},
    {Op::Move, DirUp},
    {Op::Turn, TurnCW},
}};

void LoadStage(int32_t n);
void MoveWaku(int32_t dir);
void DoTurn(int32_t kind);
void TurnBlock(int32_t pos, int32_t kind);
void CheckClear();

// MoveWaku or DoTurn, as `op` says.
void Perform(Op op);

// The start-up step: LoadStage(0), then the frame at position 7 (not placed:
// the window's layout already shows it there).
void StartGame();

// Back to the state before the start-up step (every field 0), as a fresh
// start of the program has it.
void ResetPuzzle();

} // namespace patamoko
