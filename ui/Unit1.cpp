#include "Unit1.h"

#include "Layout.h"
#include "Puzzle.h"

using namespace patamoko;

TForm1* Form1 = nullptr;
bool DocShown = false;

namespace {

// The core's view, answered by the plain view operations of this unit.
class FormView final : public GameView {
public:
    void ShowStage() override { ::ShowStage(); }
    void ShowTe() override { ::ShowTe(); }
    void DrawBoard() override { ::DrawBoard(); }
    void DrawGoal() override { ::DrawGoal(); }
    void PlaceWaku(int32_t pos) override { ::PlaceWaku(pos); }
    void ShowNotice(std::string_view text, std::string_view caption) override {
        ::ShowNotice(text, caption);
    }
};

FormView formView;

// Shows each cell exactly when it holds a piece and puts the special piece
// on the first cell holding one.
void DrawCells(const Cells& cells, const std::array<TImage * TForm1::*, 25>& cellFields,
               TImage* special, const int (&left)[5], const int (&top)[5]) {
    for (int k = 0; k < CellCount; ++k)
        (Form1->*cellFields[k])->SetVisible(cells[k] == CellPiece);
    for (int k = 0; k < CellCount; ++k) {
        if (cells[k] == CellSpecial) {
            special->SetVisible(true);
            special->SetLeft(left[k % 5]);
            special->SetTop(top[k / 5]);
            return;
        }
    }
    special->SetVisible(false);
}

// Each cell gets its own copy of the whole piece picture, once.
void PaintCells(const std::array<TImage * TForm1::*, 25>& cellFields, TImage* source) {
    for (TImage* TForm1::*field : cellFields) {
        TCanvas& canvas = (Form1->*field)->Canvas();
        const QRect r = canvas.ClipRect();
        canvas.CopyRect(r, source->Canvas(), r);
    }
}

} // namespace

TForm1::TForm1() {
    layout::Build(*this);
}

TForm1::~TForm1() {
    SetGameView(nullptr);
}

void TForm1::FormCreate(QObject*) {
    DocShown = false;
    PaintCells(layout::BoardCells, Koma1);
    PaintCells(layout::GoalCells, Koma1s);
    SetGameView(&formView);
    StartGame(); // the frame already stands at position 7 in the layout
}

void TForm1::BotLeftClick(QObject*) {
    MoveWaku(DirLeft);
}
void TForm1::BitBtn1Click(QObject*) {
    MoveWaku(DirRight);
}
void TForm1::BitBtn2Click(QObject*) {
    MoveWaku(DirDown);
}
void TForm1::BitBtn3Click(QObject*) {
    MoveWaku(DirUp);
}
void TForm1::BitBtn4Click(QObject*) {
    DoTurn(TurnCCW);
}
void TForm1::BitBtn5Click(QObject*) {
    DoTurn(TurnCW);
}

void TForm1::BotLeftKeyUp(QObject*, uint16_t& Key, Qt::KeyboardModifiers) {
    DoKey(Key);
}
void TForm1::BitBtn1KeyUp(QObject*, uint16_t& Key, Qt::KeyboardModifiers) {
    DoKey(Key);
}
void TForm1::BitBtn2KeyUp(QObject*, uint16_t& Key, Qt::KeyboardModifiers) {
    DoKey(Key);
}
void TForm1::BitBtn3KeyUp(QObject*, uint16_t& Key, Qt::KeyboardModifiers) {
    DoKey(Key);
}
void TForm1::BitBtn4KeyUp(QObject*, uint16_t& Key, Qt::KeyboardModifiers) {
    DoKey(Key);
}
void TForm1::BitBtn5KeyUp(QObject*, uint16_t& Key, Qt::KeyboardModifiers) {
    DoKey(Key);
}

void TForm1::Button1Click(QObject*) {
    if (DocShown) {
        DocShown = false;
        Memo1->SetVisible(false);
    } else {
        DocShown = true;
        Memo1->SetLeft(2);
        Memo1->SetTop(2);
        Memo1->SetHeight(350);
        Memo1->SetVisible(true);
    }
}

void DoKey(uint16_t Key) {
    // The keypad rows copy the button block: 4 5 6 above, 1 2 3 below.
    switch (static_cast<uint16_t>(Key - 0x61)) {
    case 0:
        MoveWaku(DirLeft);
        break;
    case 1:
        MoveWaku(DirDown);
        break;
    case 2:
        MoveWaku(DirRight);
        break;
    case 3:
        DoTurn(TurnCCW);
        break;
    case 4:
        MoveWaku(DirUp);
        break;
    case 5:
        DoTurn(TurnCW);
        break;
    default:
        break; // every other key is the window's own business
    }
}

void ShowStage() {
    Form1->Stage->SetCaption(QString::number(PuzzleState.StageNo + 1));
}

void ShowTe() {
    Form1->Te->SetCaption(
        QStringLiteral("%1/%2").arg(PuzzleState.MoveCount).arg(PuzzleState.ParMoves));
}

void DrawBoard() {
    DrawCells(PuzzleState.Board, layout::BoardCells, Form1->Koma2, layout::BoardLeft,
              layout::BoardTop);
}

void DrawGoal() {
    DrawCells(PuzzleState.Goal, layout::GoalCells, Form1->Koma2s, layout::GoalLeft,
              layout::GoalTop);
}

void PlaceWaku(int32_t pos) {
    if (pos < 1 || pos > 9)
        return;
    Form1->Waku->SetLeft(layout::WakuPlaces[pos].left);
    Form1->Waku->SetTop(layout::WakuPlaces[pos].top);
}

void ShowNotice(std::string_view text, std::string_view caption) {
    Application->MessageBox(QString::fromUtf8(text.data(), qsizetype(text.size())),
                            QString::fromUtf8(caption.data(), qsizetype(caption.size())));
}
