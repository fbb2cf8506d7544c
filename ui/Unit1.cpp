/*
 * Connects the window with the puzzle core in both directions. Clicks find their operation through
 * ButtonOp and released keys through DoKey, and both end in Perform. The core answers through
 * FormView, whose functions bring Form1's controls and their spoken texts in line with
 * PuzzleState. FormCreate has to come first, with Form1 already set: it paints the cells,
 * registers the view and then starts the game.
 */
#include "Unit1.h"

#include "Places.h"
#include "Spoken.h"

#include <string>

using namespace patamoko;

TForm1* Form1 = nullptr;
bool DocShown = false;

// Filled by position, so the order must follow the members of GameView.
const GameView FormView = {ShowStage, ShowTe, DrawBoard, DrawGoal, PlaceWaku, ShowNotice};

namespace {

// Shows each cell exactly when it holds a piece and puts the special piece
// on the first cell holding one.
void DrawCells(const Cells& cells, const std::array<TImage * TForm1::*, 25>& cellFields,
               TImage* special, const int (&left)[5], const int (&top)[5]) {
    // The special cell does not equal CellPiece, so its own image is hidden and the separate
    // special image takes its place.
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
    // Reached only when no cell holds the special piece; otherwise it would stay visible where it
    // last stood.
    special->SetVisible(false);
}

// Each cell gets its own copy of the whole piece picture, once.
void PaintCells(const std::array<TImage * TForm1::*, 25>& cellFields, TImage* source) {
    for (TImage* TForm1::*field : cellFields) {
        TCanvas& canvas = (Form1->*field)->Canvas();
        // One rectangle serves as source and target, which fits because the layout gives the cells
        // their source's size. Later drawing only switches visibility.
        const kit::Rect r = canvas.ClipRect();
        canvas.CopyRect(r, source->Canvas(), r);
    }
}

// The position whose place the frame shows: the layout's place before the
// first move, then the last one PlaceWaku gave it.
int32_t ShownFramePos() {
    // The position is read back from the image, so no second variable can disagree with what is
    // shown. A place that matches none gives 0, which FrameName turns into an empty name.
    const int left = Form1->Waku->Left(), top = Form1->Waku->Top();
    for (int32_t pos = 1; pos <= 9; ++pos)
        if (left == places::WakuPlaces[pos].left && top == places::WakuPlaces[pos].top)
            return pos;
    return 0;
}

kit::Text FrameName() {
    // The :: is needed: inside this namespace the function without parameters hides the global
    // one.
    return ::FrameName(ShownFramePos());
}

kit::Text TurnsText() {
    return ::TurnsText(PuzzleState.MoveCount, PuzzleState.ParMoves);
}

void Announce(const kit::Text& text) {
    std::array<TBitBtn*, 6> buttons;
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i] = Form1->*PictureButtons[i].field;
    ::Announce(buttons, text);
}

// A button that is not in PictureButtons yields no operation, and the press is ignored.
void Press(const TForm1& form, const TBitBtn* button) {
    if (const auto op = ButtonOp(form, button))
        Perform(*op);
}

} // namespace

const std::array<TImage * TForm1::*, 25> BoardCells = {
    &TForm1::Ban00, &TForm1::Ban01, &TForm1::Ban02, &TForm1::Ban03, &TForm1::Ban04,
    &TForm1::Ban05, &TForm1::Ban06, &TForm1::Ban07, &TForm1::Ban08, &TForm1::Ban09,
    &TForm1::Ban10, &TForm1::Ban11, &TForm1::Ban12, &TForm1::Ban13, &TForm1::Ban14,
    &TForm1::Ban15, &TForm1::Ban16, &TForm1::Ban17, &TForm1::Ban18, &TForm1::Ban19,
    &TForm1::Ban20, &TForm1::Ban21, &TForm1::Ban22, &TForm1::Ban23, &TForm1::Ban24,
};

const std::array<TImage * TForm1::*, 25> GoalCells = {
    &TForm1::Ban00s, &TForm1::Ban01s, &TForm1::Ban02s, &TForm1::Ban03s, &TForm1::Ban04s,
    &TForm1::Ban05s, &TForm1::Ban06s, &TForm1::Ban07s, &TForm1::Ban08s, &TForm1::Ban09s,
    &TForm1::Ban10s, &TForm1::Ban11s, &TForm1::Ban12s, &TForm1::Ban13s, &TForm1::Ban14s,
    &TForm1::Ban15s, &TForm1::Ban16s, &TForm1::Ban17s, &TForm1::Ban18s, &TForm1::Ban19s,
    &TForm1::Ban20s, &TForm1::Ban21s, &TForm1::Ban22s, &TForm1::Ban23s, &TForm1::Ban24s,
};

std::optional<Op> ButtonOp(const TForm1& form, const TBitBtn* button) {
    for (const PictureButton& b : PictureButtons)
        if (form.*b.field == button)
            return b.op;
    return std::nullopt;
}

TForm1::~TForm1() {
    // The view functions work through Form1, so the core must let go of them before the window is
    // gone.
    SetGameView(nullptr);
}

void TForm1::FormCreate(TObject*) {
    DocShown = false;
    // Must precede the first drawing, which merely shows or hides cells and would otherwise reveal
    // unpainted ones.
    PaintCells(BoardCells, Koma1);
    PaintCells(GoalCells, Koma1s);
    Waku->SetSpokenDescription(FrameName());
    // Registered before StartGame, so the core has a view to draw through from the start.
    SetGameView(&FormView);
    StartGame(); // the frame already stands at position 7 in the layout
}

void TForm1::BotLeftClick(TObject*) {
    Press(*this, BotLeft);
}
void TForm1::BitBtn1Click(TObject*) {
    Press(*this, BitBtn1);
}
void TForm1::BitBtn2Click(TObject*) {
    Press(*this, BitBtn2);
}
void TForm1::BitBtn3Click(TObject*) {
    Press(*this, BitBtn3);
}
void TForm1::BitBtn4Click(TObject*) {
    Press(*this, BitBtn4);
}
void TForm1::BitBtn5Click(TObject*) {
    Press(*this, BitBtn5);
}

void TForm1::BotLeftKeyUp(TObject*, uint16_t& Key, kit::ShiftState) {
    // The focused button receives the key, but the key alone decides the operation: keypad 6 turns
    // the frame's cells even when BotLeft has the focus.
    DoKey(Key);
}
void TForm1::BitBtn1KeyUp(TObject*, uint16_t& Key, kit::ShiftState) {
    DoKey(Key);
}
void TForm1::BitBtn2KeyUp(TObject*, uint16_t& Key, kit::ShiftState) {
    DoKey(Key);
}
void TForm1::BitBtn3KeyUp(TObject*, uint16_t& Key, kit::ShiftState) {
    DoKey(Key);
}
void TForm1::BitBtn4KeyUp(TObject*, uint16_t& Key, kit::ShiftState) {
    DoKey(Key);
}
void TForm1::BitBtn5KeyUp(TObject*, uint16_t& Key, kit::ShiftState) {
    DoKey(Key);
}

void TForm1::Button1Click(TObject*) {
    if (DocShown) {
        DocShown = false;
        Memo1->SetVisible(false);
    } else {
        DocShown = true;
        // The layout stores the memo as a strip 17 high at top 88; it gets its place over the
        // board here, each time it is shown.
        Memo1->SetLeft(2);
        Memo1->SetTop(2);
        Memo1->SetHeight(350);
        Memo1->SetVisible(true);
    }
}

void DoKey(uint16_t Key) {
    // The unsigned subtraction makes one comparison enough. Keypad 6 (0x66) gives 5, while keypad
    // 0 (0x60) wraps to 65535 and is rejected along with all larger codes.
    const auto index = static_cast<uint16_t>(Key - kit::VK_NUMPAD1);
    if (index >= KeypadOps.size())
        return; // every other key is the window's own business
    Perform(KeypadOps[index]);
}

// Besides what they show, the view operations keep the spoken texts of
// what changed up to date (Spoken.h).

void ShowStage() {
    // StageNo counts from 0, the display from 1.
    const int stage = PuzzleState.StageNo + 1;
    Form1->Stage->SetCaption(std::to_string(stage));
    Form1->Stage->SetSpokenDescription(StageText(stage));
}

void ShowTe() {
    const TPuzzleState& s = PuzzleState;
    Form1->Te->SetCaption(std::to_string(s.MoveCount) + "/" + std::to_string(s.ParMoves));
    Form1->Te->SetSpokenDescription(TurnsText());
    // No turn made yet: a stage has just been loaded.
    const kit::Text state = TurnsText() + "。枠は" + FrameName() + "。";
    if (s.MoveCount == 0)
        Announce(StageText(s.StageNo + 1) + "。" + state);
    else
        Announce(state);
}

void DrawBoard() {
    DrawCells(PuzzleState.Board, BoardCells, Form1->Koma2, places::BoardLeft, places::BoardTop);
    // The grid picture speaks for all its cells, as the cell images have no spoken names.
    Form1->Image1->SetSpokenDescription(CellsText(PuzzleState.Board));
}

void DrawGoal() {
    DrawCells(PuzzleState.Goal, GoalCells, Form1->Koma2s, places::GoalLeft, places::GoalTop);
    Form1->Image5->SetSpokenDescription(CellsText(PuzzleState.Goal));
}

void PlaceWaku(int32_t pos) {
    // Guards the table access below; the frame stays where it is.
    if (pos < 1 || pos > 9)
        return;
    // The core places the frame after every move, also one that the edge
    // of the board stopped.
    const bool moved = pos != ShownFramePos();
    // These lines change what ShownFramePos returns, so the comparison for moved has to come
    // before them and the spoken name after them.
    Form1->Waku->SetLeft(places::WakuPlaces[pos].left);
    Form1->Waku->SetTop(places::WakuPlaces[pos].top);
    Form1->Waku->SetSpokenDescription(FrameName());
    if (moved)
        Announce("枠は" + FrameName() + "。" + TurnsText() + "。");
    else
        Announce("端です。枠は" + FrameName() + "のまま。" + TurnsText() + "。");
}

void ShowNotice(std::string_view text, std::string_view caption) {
    Application->MessageBox(kit::Text(text), kit::Text(caption));
}
