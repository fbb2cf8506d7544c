#include "QtKit.h"

#include "Accessible.h"
#include "Fonts.h"
#include "OneSize.h"
#include "Scale.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

#include <algorithm>

namespace qtkit {

Backlink::~Backlink() {
    if (control)
        control->native().widget = nullptr;
}

Form::Form() : QWidget(nullptr) {}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A form has one size and no maximise button.
    LeaveEnlargedState(this, event);
}

void Form::SetKeyboardOrder(std::vector<QWidget*> order) {
    keyboardOrder_ = std::move(order);
    QWidget* previous = nullptr;
    for (QWidget* w : keyboardOrder_) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void Form::SelectNext(QWidget* from, bool forward) {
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

void ApplyFont(QWidget& w, const kit::Font& font) {
    w.setFont(LayoutFont(QString::fromUtf8(font.name), font.height));
    if (font.colour == kit::TextColour::Navy) {
        QPalette pal = w.palette();
        pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
        w.setPalette(pal);
    }
}

} // namespace qtkit

using qtkit::Widget;

// Controls

TControl::TControl(TForm& owner, std::unique_ptr<Native> native) : native_(std::move(native)) {
    native_->link->control = this;
    native_->owner = &owner;
    TForm::Native& form = owner.native();
    if (native_->windowed) {
        native_->tabOrder = static_cast<int>(form.windowed.size());
    } else if (!form.windowed.empty()) {
        // Pictures and labels lie below every windowed control.
        native_->widget->stackUnder(Widget(form.windowed.front()));
    }
    form.controls.emplace_back(this);
    if (native_->windowed) {
        form.windowed.push_back(this);
        if (form.created)
            form.ApplyKeyboardOrder();
    }
}

// Only its form deletes a control, after the widgets (~TForm).
TControl::~TControl() = default;

void TControl::SetName(const kit::Text& name) {
    native_->widget->setObjectName(QString::fromUtf8(name));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    native_->widget->setGeometry(left, top, width, height);
}

void TControl::SetLeft(int left) {
    native_->widget->move(left, native_->widget->y());
}

void TControl::SetTop(int top) {
    native_->widget->move(native_->widget->x(), top);
}

void TControl::SetHeight(int height) {
    native_->widget->resize(native_->widget->width(), height);
}

void TControl::SetVisible(bool visible) {
    native_->widget->setVisible(visible);
}

int TControl::Left() const {
    return native_->widget->x();
}

int TControl::Top() const {
    return native_->widget->y();
}

int TControl::Width() const {
    return native_->widget->width();
}

int TControl::Height() const {
    return native_->widget->height();
}

bool TControl::Visible() const {
    return !native_->widget->isHidden();
}

void TControl::SetHint(const kit::Text& hint) {
    native_->widget->setToolTip(QString::fromUtf8(hint));
}

void TControl::SetSpokenName(const kit::Text& name) {
    native_->widget->setAccessibleName(QString::fromUtf8(name));
}

void TControl::SetSpokenDescription(const kit::Text& description) {
    native_->widget->setAccessibleDescription(QString::fromUtf8(description));
}

namespace {

// The six picture buttons are told the same words one after the other:
// the words become Qt's once for all of them.
const QString& SameWords(const kit::Text& text) {
    static kit::Text last;
    static QString words;
    if (text != last || words.isNull()) {
        last = text;
        words = QString::fromUtf8(text);
    }
    return words;
}

} // namespace

void TControl::TellSpokenDescription(const kit::Text& description) {
    TellDescription(native_->widget, SameWords(description));
}

void TWinControl::SetTabStop(bool on) {
    native().widget->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::SetTabOrder(int order) {
    native().tabOrder = order;
    if (TForm::Native& form = native().owner->native(); form.created)
        form.ApplyKeyboardOrder();
}

// The form

void TForm::Native::ApplyKeyboardOrder() {
    std::vector<TControl*> order = windowed;
    std::stable_sort(order.begin(), order.end(), [](const TControl* a, const TControl* b) {
        return a->native().tabOrder < b->native().tabOrder;
    });
    std::vector<QWidget*> widgets;
    for (const TControl* c : order)
        widgets.push_back(Widget(c));
    widget->SetKeyboardOrder(std::move(widgets));
}

// At its place, or the nearest where the screen shows it whole: window
// managers leave a window where it is asked to be, off the screen or not.
void TForm::Native::Place() {
    widget->move(PlaceOnScreen(QPoint(origin->x, origin->y), widget->size()));
}

void TForm::Native::EndBuilding() {
    if (created)
        return;
    created = true;
    if (applicationFont) {
        QApplication::setFont(*applicationFont);
        applicationFont.reset();
    }
    ApplyKeyboardOrder();
}

TForm::TForm() : native_(std::make_unique<Native>()) {
    native_->widget = std::make_unique<qtkit::Form>();
    // A fixed frame: system menu, minimise and close, no maximise.
    native_->widget->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowCloseButtonHint);
}

// The widgets go first, all together, as Qt deletes a window's children;
// then the controls that stood for them.
TForm::~TForm() {
    if (native_->applicationFont)
        QApplication::setFont(*native_->applicationFont);
    native_->widget.reset();
    native_->controls.clear();
}

void TForm::SetCaption(const kit::Text& caption) {
    native_->widget->setWindowTitle(QString::fromUtf8(caption));
}

void TForm::SetClientSize(kit::Size size) {
    native_->widget->setFixedSize(size.width, size.height);
    // The place depends on the size: whether the window fits there.
    if (native_->origin)
        native_->Place();
}

void TForm::SetOrigin(kit::Point origin) {
    native_->origin = origin;
    native_->Place();
}

void TForm::SetFont(const kit::Font& font) {
    qtkit::ApplyFont(*native_->widget, font);
    // While the controls are made the form's font is the application's: a
    // line edit lays its text out in the application's font as it is made,
    // before it has the form's, and would load Qt's default font for it,
    // which no control of the window shows.
    if (!native_->created) {
        if (!native_->applicationFont)
            native_->applicationFont = QApplication::font();
        QApplication::setFont(native_->widget->font());
    }
}

void TForm::SetSpokenDescription(const kit::Text& description) {
    native_->widget->setAccessibleDescription(QString::fromUtf8(description));
}

void TForm::DoCreate() {
    native_->EndBuilding();
    if (OnCreate)
        RunGuarded([this] { OnCreate(this); });
}
