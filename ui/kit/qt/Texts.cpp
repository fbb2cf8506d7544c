#include "QtKit.h"

#include <QStringList>

namespace qtkit {

Edit::Edit(QWidget* parent) : Control<QLineEdit>(parent) {}

Memo::Memo(QWidget* parent) : Control<QPlainTextEdit>(parent) {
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
void Memo::SetLines(const QStringList& lines) {
    lines_ = lines;
    if (isVisible())
        setPlainText(lines_.join(u'\n'));
    else
        textPending_ = true;
}

QStringList Memo::Lines() const {
    return lines_;
}

void Memo::showEvent(QShowEvent* event) {
    if (textPending_) {
        textPending_ = false;
        setPlainText(lines_.join(u'\n'));
    }
    Control<QPlainTextEdit>::showEvent(event);
}

} // namespace qtkit

using qtkit::Widget;

TEdit::TEdit(TForm& owner) : TWinControl(owner, qtkit::MakeNative<qtkit::Edit>(owner, true)) {}

void TEdit::SetText(const kit::Text& text) {
    qtkit::Edit& w = *Widget(this);
    w.setText(QString::fromUtf8(text));
    w.setCursorPosition(0);
}

void TEdit::SetReadOnly(bool on) {
    Widget(this)->setReadOnly(on);
}

TMemo::TMemo(TForm& owner) : TWinControl(owner, qtkit::MakeNative<qtkit::Memo>(owner, true)) {}

void TMemo::SetLines(const std::vector<kit::Text>& lines) {
    QStringList list;
    list.reserve(qsizetype(lines.size()));
    for (const kit::Text& line : lines)
        list << QString::fromUtf8(line);
    Widget(this)->SetLines(list);
}

void TMemo::SetReadOnly(bool on) {
    Widget(this)->setReadOnly(on);
}
