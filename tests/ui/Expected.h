// What the window must show, written from the game's description and not
// read from the tables the window is built from: a wrong value in those
// tables then fails here instead of passing on both sides.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace expected {

// Board cell k: column k mod 5, row k div 5, a step of 69 pixels both ways.
inline QRect BoardCell(int k) {
    return {8 + 69 * (k % 5), 6 + 69 * (k / 5), 64, 64};
}

// Goal cell k: an uneven grid, 366 + (83c div 2) and 6 + (83r div 2).
inline QRect GoalCell(int k) {
    const int c = k % 5, r = k / 5;
    return {366 + 83 * c / 2, 6 + 83 * r / 2, 36, 36};
}

// The frame at keypad position pos lies 4 pixels left of and above the
// top-left cell of its block.
inline QPoint Frame(int pos) {
    const int col = (pos - 1) % 3, row = 2 - (pos - 1) / 3;
    return BoardCell(row * 5 + col).topLeft() - QPoint(4, 4);
}

inline QString CellName(int k, bool goal) {
    return QStringLiteral("Ban%1%2").arg(k, 2, 10, QLatin1Char('0')).arg(goal ? "s" : "");
}

// The 72 components in creation order, which is their stacking order.
inline QStringList CreationOrder() {
    QStringList names = {"Image3", "Image1", "Image4", "Image5", "Stage",
                         "Label2", "Te",     "Label4", "Koma1",  "Koma2"};
    for (int k = 0; k < 25; ++k)
        names << CellName(k, false);
    names << "Waku" << CellName(0, true) << "Koma1s"
          << "Koma2s";
    for (int k = 1; k < 25; ++k)
        names << CellName(k, true);
    names << "BotLeft"
          << "BitBtn1"
          << "BitBtn2"
          << "BitBtn3"
          << "BitBtn5"
          << "BitBtn4"
          << "Edit1"
          << "Memo1"
          << "Button1";
    return names;
}

inline const QString SupportUrl = QStringLiteral("https://www.patamoko.example/");

} // namespace expected
