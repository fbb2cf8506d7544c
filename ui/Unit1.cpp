#include "Unit1.h"

#include "Accessible.h"
#include "Keys.h"
#include "Layout.h"

using namespace patamoko;

TForm1* Form1 = nullptr;
bool DocShown = false;

const GameView FormView = {ShowStage, ShowTe, DrawBoard, DrawGoal, PlaceWaku, ShowNotice};

namespace {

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

// The cells as text for assistive technology, a line per row from the top:
// ● a piece, ◎ the special piece, ・ an empty cell.
QString CellsText(const Cells& cells) {
    QStringList rows;
    for (int r = 0; r < BoardSide; ++r) {
        QString row = QString::number(r + 1) + QStringLiteral("段目 ");
        for (int c = 0; c < BoardSide; ++c) {
            const int32_t cell = cells[r * BoardSide + c];
            row += cell == CellPiece ? u'●' : cell == CellSpecial ? u'◎' : u'・';
        }
        rows << row;
    }
    return rows.join(QStringLiteral("、"));
}

// Each cell gets its own copy of the whole piece picture, once.
void PaintCells(const std::array<TImage * TForm1::*, 25>& cellFields, TImage* source) {
    for (TImage* TForm1::*field : cellFields) {
        TCanvas& canvas = (Form1->*field)->Canvas();
        const QRect r = canvas.ClipRect();
        canvas.CopyRect(r, source->Canvas(), r);
    }
}

// Where the frame stands, by keypad position 1..9.
const char* const FrameNames[10] = {"",     "左下", "下",   "右下", "左",
                                    "中央", "右",   "左上", "上",   "右上"};

// The position whose place the frame shows: the layout's place before the
// first move, then the last one PlaceWaku gave it.
int32_t ShownFramePos() {
    const QPoint at = Form1->Waku->pos();
    for (int32_t pos = 1; pos <= 9; ++pos)
        if (at == QPoint(places::WakuPlaces[pos].left, places::WakuPlaces[pos].top))
            return pos;
    return 0;
}

QString FrameName() {
    return QString::fromUtf8(FrameNames[ShownFramePos()]);
}

QString TurnsText() {
    return QStringLiteral("%1手目、規定は%2手")
        .arg(PuzzleState.MoveCount)
        .arg(PuzzleState.ParMoves);
}

// A screen reader speaks a change only of the control that has the focus,
// and while the game is played that is one of the six picture buttons. So
// each of them carries the state in words as its description, leading
// with what the last action changed; a screen reader speaks the new
// description as it is set, and again with the button when it gets the
// focus (after Tab, or when a notice has closed).
void Announce(const QString& text) {
    for (TBitBtn* TForm1::*field : layout::PictureButtons) {
        // The same words again, at the edge or at the turn limit, still
        // tell the player that the key was taken.
        TellDescription(Form1->*field, text);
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
    Waku->setAccessibleDescription(FrameName());
    SetGameView(&FormView);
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
    const auto index = static_cast<uint16_t>(Key - VK_NUMPAD1);
    if (index >= KeypadOps.size())
        return; // every other key is the window's own business
    Perform(KeypadOps[index]);
}

// Besides what they show, the view operations keep the spoken texts of
// what changed up to date; nothing visible depends on those.

void ShowStage() {
    const int stage = PuzzleState.StageNo + 1;
    Form1->Stage->SetCaption(QString::number(stage));
    Form1->Stage->setAccessibleDescription(QStringLiteral("第%1面").arg(stage));
}

void ShowTe() {
    const TPuzzleState& s = PuzzleState;
    Form1->Te->SetCaption(QStringLiteral("%1/%2").arg(s.MoveCount).arg(s.ParMoves));
    Form1->Te->setAccessibleDescription(TurnsText());
    // No turn made yet: a stage has just been loaded.
    const QString state = TurnsText() + QStringLiteral("。枠は%1。").arg(FrameName());
    if (s.MoveCount == 0)
        Announce(Form1->Stage->accessibleDescription() + u'。' + state);
    else
        Announce(state);
}

void DrawBoard() {
    DrawCells(PuzzleState.Board, layout::BoardCells, Form1->Koma2, places::BoardLeft,
              places::BoardTop);
    Form1->Image1->setAccessibleDescription(CellsText(PuzzleState.Board));
}

void DrawGoal() {
    DrawCells(PuzzleState.Goal, layout::GoalCells, Form1->Koma2s, places::GoalLeft,
              places::GoalTop);
    Form1->Image5->setAccessibleDescription(CellsText(PuzzleState.Goal));
}

void PlaceWaku(int32_t pos) {
    if (pos < 1 || pos > 9)
        return;
    // The core places the frame after every move, also one that the edge
    // of the board stopped.
    const bool moved = pos != ShownFramePos();
    Form1->Waku->SetLeft(places::WakuPlaces[pos].left);
    Form1->Waku->SetTop(places::WakuPlaces[pos].top);
    Form1->Waku->setAccessibleDescription(FrameName());
    if (moved)
        Announce(QStringLiteral("枠は%1。").arg(FrameName()) + TurnsText() + u'。');
    else
        Announce(QStringLiteral("端です。枠は%1のまま。").arg(FrameName()) + TurnsText() + u'。');
}

void ShowNotice(std::string_view text, std::string_view caption) {
    Application->MessageBox(QString::fromUtf8(text.data(), qsizetype(text.size())),
                            QString::fromUtf8(caption.data(), qsizetype(caption.size())));
}
