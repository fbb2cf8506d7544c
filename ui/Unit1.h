// The game window: its components, its event handlers, the view operations
// the puzzle core drives and the keypad function.
#pragma once

#include "Kit.h"
#include "Puzzle.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

class TForm1 : public TForm {
public:
    // Builds the components from the stored layout (Layout.cpp).
    TForm1();
    ~TForm1() override;

    // The components, in creation (= stacking) order.
    TImage* Image3; // window background, enlarged
    TImage* Image1; // board grid
    TImage* Image4; // banner, hint: the support address
    TImage* Image5; // goal grid
    TLabel* Stage;  // stage number
    TLabel* Label2; // "面" after the stage number
    TLabel* Te;     // turns made "/" par
    TLabel* Label4; // "手" after the turns
    TImage* Koma1;  // ordinary piece, hidden: the board cells' source picture
    TImage* Koma2;  // special piece on the board
    TImage *Ban00, *Ban01, *Ban02, *Ban03, *Ban04; // board cells, row-major
    TImage *Ban05, *Ban06, *Ban07, *Ban08, *Ban09;
    TImage *Ban10, *Ban11, *Ban12, *Ban13, *Ban14;
    TImage *Ban15, *Ban16, *Ban17, *Ban18, *Ban19;
    TImage *Ban20, *Ban21, *Ban22, *Ban23, *Ban24;
    TImage* Waku;   // the 3x3 frame
    TImage* Ban00s; // goal cell 0 (created before the two small pieces)
    TImage* Koma1s; // small ordinary piece, hidden: the goal cells' source picture
    TImage* Koma2s; // special piece in the goal
    TImage *Ban01s, *Ban02s, *Ban03s, *Ban04s; // goal cells 1..24
    TImage *Ban05s, *Ban06s, *Ban07s, *Ban08s, *Ban09s;
    TImage *Ban10s, *Ban11s, *Ban12s, *Ban13s, *Ban14s;
    TImage *Ban15s, *Ban16s, *Ban17s, *Ban18s, *Ban19s;
    TImage *Ban20s, *Ban21s, *Ban22s, *Ban23s, *Ban24s;
    TBitBtn* BotLeft; // the six picture buttons: PictureButtons below
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TBitBtn* BitBtn3;
    TBitBtn* BitBtn5;
    TBitBtn* BitBtn4;
    TEdit* Edit1;     // the support address, read-only
    TMemo* Memo1;     // the documentation text, shown over the board
    TButton* Button1; // shows and hides Memo1

    // Event handlers, bound by the layout.
    void FormCreate(TObject* Sender);
    void BotLeftClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void BitBtn4Click(TObject* Sender);
    void BitBtn5Click(TObject* Sender);
    void BotLeftKeyUp(TObject* Sender, uint16_t& Key, kit::ShiftState Shift);
    void BitBtn1KeyUp(TObject* Sender, uint16_t& Key, kit::ShiftState Shift);
    void BitBtn2KeyUp(TObject* Sender, uint16_t& Key, kit::ShiftState Shift);
    void BitBtn3KeyUp(TObject* Sender, uint16_t& Key, kit::ShiftState Shift);
    void BitBtn4KeyUp(TObject* Sender, uint16_t& Key, kit::ShiftState Shift);
    void BitBtn5KeyUp(TObject* Sender, uint16_t& Key, kit::ShiftState Shift);
    void Button1Click(TObject* Sender);
};

// The cells in index order, as fields of the window.
extern const std::array<TImage * TForm1::*, 25> BoardCells;
extern const std::array<TImage * TForm1::*, 25> GoalCells;

// One of the six picture buttons, stated once: the layout makes its row
// from here, its handlers perform its operation, and its spoken name gives
// the keypad digit that does the same.
struct PictureButton {
    TBitBtn* TForm1::*field;
    const char* name;  // the layout's
    int column, row;   // its slot in the block: column 0..2 from the left, row 0 upper, 1 lower
    const char* glyph; // its picture, as the manifest names it
    patamoko::Op op;
    const char* spokenName; // what it does, for assistive technology
    void (TForm1::*onClick)(TObject*);
    void (TForm1::*onKeyUp)(TObject*, uint16_t&, kit::ShiftState);
};

// In creation order, which is their keyboard order.
inline constexpr std::array<PictureButton, 6> PictureButtons = {{
    {&TForm1::BotLeft,
     "BotLeft",
     0,
     1,
     "BotLeft",
     {patamoko::Op::Move, patamoko::DirLeft},
     "枠を左へ",
     &TForm1::BotLeftClick,
     &TForm1::BotLeftKeyUp},
    {&TForm1::BitBtn1,
     "BitBtn1",
     2,
     1,
     "BitBtn1",
     {patamoko::Op::Move, patamoko::DirRight},
     "枠を右へ",
     &TForm1::BitBtn1Click,
     &TForm1::BitBtn1KeyUp},
    {&TForm1::BitBtn2,
     "BitBtn2",
     1,
     1,
     "BitBtn2",
     {patamoko::Op::Move, patamoko::DirDown},
     "枠を下へ",
     &TForm1::BitBtn2Click,
     &TForm1::BitBtn2KeyUp},
    {&TForm1::BitBtn3,
     "BitBtn3",
     1,
     0,
     "BitBtn3",
     {patamoko::Op::Move, patamoko::DirUp},
     "枠を上へ",
     &TForm1::BitBtn3Click,
     &TForm1::BitBtn3KeyUp},
    {&TForm1::BitBtn5,
     "BitBtn5",
     2,
     0,
     "BitBtn5",
     {patamoko::Op::Turn, patamoko::TurnCW},
     "右回し",
     &TForm1::BitBtn5Click,
     &TForm1::BitBtn5KeyUp},
    {&TForm1::BitBtn4,
     "BitBtn4",
     0,
     0,
     "BitBtn4",
     {patamoko::Op::Turn, patamoko::TurnCCW},
     "左回し",
     &TForm1::BitBtn4Click,
     &TForm1::BitBtn4KeyUp},
}};

// The keypad digit that does what `op` does: its place in KeypadOps, from 1.
constexpr int KeypadDigit(patamoko::Op op) {
    for (size_t i = 0; i < patamoko::KeypadOps.size(); ++i)
        if (patamoko::KeypadOps[i] == op)
            return static_cast<int>(i) + 1;
    return 0;
}

// Each button's digit is where it stands: the keypad copies the block.
static_assert([] {
    for (const PictureButton& b : PictureButtons)
        if (KeypadDigit(b.op) != (b.row == 0 ? 4 : 1) + b.column)
            return false;
    return true;
}());

// The operation of one of form's picture buttons; nothing for another control.
std::optional<patamoko::Op> ButtonOp(const TForm1& form, const TBitBtn* button);

// The one window, set before its creation handler runs.
extern TForm1* Form1;

// True exactly while the documentation memo is shown.
extern bool DocShown;

// Keypad digits 1 to 6 (0x61..0x66) act like the six picture buttons.
void DoKey(uint16_t Key);

// The view operations of the puzzle core, on Form1, and the table through
// which the core calls them.
void ShowStage();
void ShowTe();
void DrawBoard();
void DrawGoal();
void PlaceWaku(int32_t pos);
void ShowNotice(std::string_view text, std::string_view caption);
extern const patamoko::GameView FormView;
