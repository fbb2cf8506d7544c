#include "Controls.h"

TEdit::TEdit(QWidget* parent) : TControl<QLineEdit>(parent) {}

TMemo::TMemo(QWidget* parent) : TControl<QPlainTextEdit>(parent) {
    setReadOnly(true);
    // Read-only, yet the caret moves with the keys and text can be copied.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

// The text is laid out when the memo is first shown, not while the window
// is being built: it starts hidden, and most games never show it.
void TMemo::SetLines(const QStringList& lines) {
    lines_ = lines;
    if (isVisible())
        setPlainText(lines_.join(u'\n'));
    else
        textPending_ = true;
}

QStringList TMemo::Lines() const {
    return lines_;
}

void TMemo::showEvent(QShowEvent* event) {
    if (textPending_) {
        textPending_ = false;
        setPlainText(lines_.join(u'\n'));
    }
    TControl<QPlainTextEdit>::showEvent(event);
}
