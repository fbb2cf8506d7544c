#include "Controls.h"
#include "OneSize.h"

#include <QEvent>

#include <algorithm>

TForm::TForm() : QWidget(nullptr) {}

void TForm::DoCreate() {
    if (OnCreate)
        RunGuarded([this] { OnCreate(this); });
}

void TForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A form has one size and no maximise button.
    LeaveEnlargedState(this, event);
}

void TForm::SetKeyboardOrder(std::vector<QWidget*> order) {
    keyboardOrder_ = std::move(order);
    QWidget* previous = nullptr;
    for (QWidget* w : keyboardOrder_) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void TForm::SelectNext(QWidget* from, bool forward) {
    const auto n = static_cast<int>(keyboardOrder_.size());
    const auto at = std::find(keyboardOrder_.begin(), keyboardOrder_.end(), from);
    if (n == 0 || at == keyboardOrder_.end())
        return;
    const int start = static_cast<int>(at - keyboardOrder_.begin());
    for (int step = 1; step < n; ++step) {
        QWidget* w = keyboardOrder_[((start + (forward ? step : -step)) % n + n) % n];
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}
