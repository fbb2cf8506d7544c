// What the window tells assistive technology in words: the cells row by
// row, where the frame stands, the stage, the turns, the picture buttons'
// names, and the state announced on the picture buttons. Nothing visible
// depends on these.
#pragma once

#include "Kit.h"
#include "Puzzle.h"

#include <array>
#include <cstdint>

// The cells as text, a line per row from the top: ● a piece, ◎ the special
// piece, ・ an empty cell.
kit::Text CellsText(const patamoko::Cells& cells);

// Where the frame stands, by keypad position 1..9 (0: nowhere yet).
extern const char* const FrameNames[10];
kit::Text FrameName(int32_t pos);

// "第12面"
kit::Text StageText(int stage);

// "3手目、規定は5手"
kit::Text TurnsText(int32_t moves, int32_t par);

// A picture button's name: what it does and the keypad digit that does the
// same, "枠を左へ（テンキー1）".
kit::Text ButtonName(const char* does, int digit);

// A screen reader speaks a change only of the control that has the focus,
// and while the game is played that is one of the six picture buttons. So
// each of them carries the state in words as its description, leading with
// what the last action changed; a screen reader speaks the new description
// as it is set, and again with the button when it gets the focus (after
// Tab, or when a notice has closed).
void Announce(const std::array<TBitBtn*, 6>& buttons, const kit::Text& text);
