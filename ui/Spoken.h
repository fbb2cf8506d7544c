// What the window tells assistive technology in words: the cells row by
// row, where the frame stands, the turns, and the state announced on the
// picture buttons. Nothing visible depends on these.
#pragma once

#include "Puzzle.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

// The cells as text, a line per row from the top: ● a piece, ◎ the special
// piece, ・ an empty cell.
QString CellsText(const patamoko::Cells& cells);

// Where the frame stands, by keypad position 1..9 (0: nowhere yet).
extern const char* const FrameNames[10];
QString FrameName(int32_t pos);

// "3手目、規定は5手"
QString TurnsText(int32_t moves, int32_t par);

// A picture button's name: what it does and the keypad digit that does the
// same, "枠を左へ（テンキー1）".
QString ButtonName(const char* does, int digit);

// A screen reader speaks a change only of the control that has the focus,
// and while the game is played that is one of the six picture buttons. So
// each of them carries the state in words as its description, leading with
// what the last action changed; a screen reader speaks the new description
// as it is set, and again with the button when it gets the focus (after
// Tab, or when a notice has closed).
void Announce(const std::array<QWidget*, 6>& buttons, const QString& text);
