// The game window: its components, its event handlers, the view operations
// the puzzle core drives and the keypad function.
#pragma once

#include "Application.h"
#include "Controls.h"
#include "Puzzle.h"

#include <cstdint>
#include <string_view>

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    // The components, in creation (= stacking) order.
    TImage* Image3;
    TImage* Image1;
    TImage* Image4;
    TImage* Image5;
    TLabel* Stage;
    TLabel* Label2;
    TLabel* Te;
    TLabel* Label4;
    TImage* Koma1;
    TImage* Koma2;
    TImage *Ban00, *Ban01, *Ban02, *Ban03, *Ban04;
    TImage *Ban05, *Ban06, *Ban07, *Ban08, *Ban09;
    TImage *Ban10, *Ban11, *Ban12, *Ban13, *Ban14;
    TImage *Ban15, *Ban16, *Ban17, *Ban18, *Ban19;
    TImage *Ban20, *Ban21, *Ban22, *Ban23, *Ban24;
    TImage* Waku;
    TImage* Ban00s;
    TImage* Koma1s;
    TImage* Koma2s;
    TImage *Ban01s, *Ban02s, *Ban03s, *Ban04s;
    TImage *Ban05s, *Ban06s, *Ban07s, *Ban08s, *Ban09s;
    TImage *Ban10s, *Ban11s, *Ban12s, *Ban13s, *Ban14s;
    TImage *Ban15s, *Ban16s, *Ban17s, *Ban18s, *Ban19s;
    TImage *Ban20s, *Ban21s, *Ban22s, *Ban23s, *Ban24s;
    TBitBtn* BotLeft;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TBitBtn* BitBtn3;
    TBitBtn* BitBtn5;
    TBitBtn* BitBtn4;
    TEdit* Edit1;
    TMemo* Memo1;
    TButton* Button1;

    // Event handlers, bound by the layout.
    void FormCreate(QObject* Sender);
    void BotLeftClick(QObject* Sender);
    void BitBtn1Click(QObject* Sender);
    void BitBtn2Click(QObject* Sender);
    void BitBtn3Click(QObject* Sender);
    void BitBtn4Click(QObject* Sender);
    void BitBtn5Click(QObject* Sender);
    void BotLeftKeyUp(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
    void BitBtn1KeyUp(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
    void BitBtn2KeyUp(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
    void BitBtn3KeyUp(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
    void BitBtn4KeyUp(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
    void BitBtn5KeyUp(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
    void Button1Click(QObject* Sender);
};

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
