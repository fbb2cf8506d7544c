/*
 * Holds the state of the running puzzle and applies the rules of play to it, telling the display
 * through a replaceable table of callbacks. Perform passes an operation to MoveWaku or DoTurn; a
 * turn changes the board, has it redrawn and then tests for the goal, which may load the next
 * stage.
 */
#include "Puzzle.h"

namespace patamoko {

TPuzzleState PuzzleState{};
// 1 to 9 in play, counted rightwards from the bottom left; 0 before a game starts.
int32_t WakuPos = 0;

namespace {

constexpr GameView NullView = {
    [] {}, [] {}, [] {}, [] {}, [](int32_t) {}, [](std::string_view, std::string_view) {},
};

const GameView* view = &NullView;

} // namespace

void SetGameView(const GameView* v) {
    // Only the pointer is kept, so the table must outlive its use.
    view = v ? v : &NullView;
}

// n is not checked: it must lie in 0 to StageCount - 1.
void LoadStage(int32_t n) {
    for (int i = 0; i < CellCount; ++i) {
        PuzzleState.Board[i] = StageStart[n][i];
        PuzzleState.Goal[i] = StageGoal[n][i];
    }
    PuzzleState.StageNo = n;
    PuzzleState.ParMoves = StagePar[n];
    PuzzleState.MoveCount = 0;
    view->ShowStage();
    view->ShowTe();
    view->DrawBoard();
    view->DrawGoal();
}

void MoveWaku(int32_t dir) {
    // Position 6 gives column 2, row 1: right is refused, up leads to 9.
    const int col = (WakuPos - 1) % 3; // 0 left .. 2 right
    const int row = (WakuPos - 1) / 3; // 0 bottom .. 2 top
    switch (dir) {
    case DirLeft:
        if (col > 0)
            WakuPos -= 1;
        break;
    case DirRight:
        if (col < 2)
            WakuPos += 1;
        break;
    case DirUp:
        if (row < 2)
            WakuPos += 3;
        break;
    case DirDown:
        if (row > 0)
            WakuPos -= 3;
        break;
    default:
        break;
    }
    view->PlaceWaku(WakuPos);
}

void TurnBlock(int32_t pos, int32_t kind) {
    TurnCells(PuzzleState.Board, pos, kind);
}

void DoTurn(int32_t kind) {
    PuzzleState.MoveCount += 1;
    // At the limit the count stays put, but the block still turns.
    if (PuzzleState.MoveCount > MaxMoveCount)
        PuzzleState.MoveCount = MaxMoveCount;
    view->ShowTe();
    TurnBlock(WakuPos, kind);
    view->DrawBoard();
    CheckClear();
}

void CheckClear() {
    if (PuzzleState.Board != PuzzleState.Goal)
        return;
    if (PuzzleState.StageNo + 1 == StageCount) {
        view->ShowNotice(NoticeAllClear, NoticeCaption);
        view->ShowNotice(NoticeClosing, NoticeCaption);
        return;
    }
    // Comes before LoadStage, while the solved board is still in place.
    view->ShowNotice(NoticeClear, NoticeCaption);
    PuzzleState.StageNo += 1;
    LoadStage(PuzzleState.StageNo);
}

void Perform(Op op) {
    if (op.kind == Op::Move)
        MoveWaku(op.code);
    else
        DoTurn(op.code);
}

void StartGame() {
    LoadStage(0);
    WakuPos = StartWakuPos;
}

void ResetPuzzle() {
    PuzzleState = TPuzzleState{};
    WakuPos = 0;
}

} // namespace patamoko
