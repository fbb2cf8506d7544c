/*
 * Turns puzzle values into Japanese phrases and passes finished texts to the picture buttons,
 * keeping no state of its own.
 */
#include "Spoken.h"

#include <string>

using namespace patamoko;

kit::Text CellsText(const Cells& cells) {
    kit::Text text;
    for (int r = 0; r < BoardSide; ++r) {
        if (r > 0)
            text += "、";
        text += std::to_string(r + 1) + "段目 ";
        for (int c = 0; c < BoardSide; ++c) {
            // Cells are stored row by row: with a side of 5, r = 2 and c = 3 read cells[13].
            const int32_t cell = cells[r * BoardSide + c];
            text += cell == CellPiece ? "●" : cell == CellSpecial ? "◎" : "・";
        }
    }
    return text;
}

const char* const FrameNames[10] = {"",     "左下", "下",   "右下", "左",
                                    "中央", "右",   "左上", "上",   "右上"};

kit::Text FrameName(int32_t pos) {
    // Positions outside 1 to 9, negative ones included, give the empty entry 0 instead of an
    // access beyond the table.
    return pos >= 1 && pos <= 9 ? FrameNames[pos] : FrameNames[0];
}

kit::Text StageText(int stage) {
    return "第" + std::to_string(stage) + "面";
}

kit::Text TurnsText(int32_t moves, int32_t par) {
    return std::to_string(moves) + "手目、規定は" + std::to_string(par) + "手";
}

kit::Text ButtonName(const char* does, int digit) {
    return does + ("（テンキー" + std::to_string(digit) + "）");
}

void Announce(const std::array<TBitBtn*, 6>& buttons, const kit::Text& text) {
    for (TBitBtn* button : buttons) {
        // The same words again, at the edge or at the turn limit, still
        // tell the player that the key was taken.
        button->TellSpokenDescription(text);
    }
}
