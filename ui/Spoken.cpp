#include "Spoken.h"

#include "Accessible.h"

#include <QStringList>

using namespace patamoko;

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

const char* const FrameNames[10] = {"",     "左下", "下",   "右下", "左",
                                    "中央", "右",   "左上", "上",   "右上"};

QString FrameName(int32_t pos) {
    return QString::fromUtf8(pos >= 1 && pos <= 9 ? FrameNames[pos] : FrameNames[0]);
}

QString TurnsText(int32_t moves, int32_t par) {
    return QStringLiteral("%1手目、規定は%2手").arg(moves).arg(par);
}

QString ButtonName(const char* does, int digit) {
    return QStringLiteral("%1（テンキー%2）").arg(QString::fromUtf8(does)).arg(digit);
}

void Announce(const std::array<QWidget*, 6>& buttons, const QString& text) {
    for (QWidget* button : buttons) {
        // The same words again, at the edge or at the turn limit, still
        // tell the player that the key was taken.
        TellDescription(button, text);
    }
}
