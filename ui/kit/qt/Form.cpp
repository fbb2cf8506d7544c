#include "QtKit.h"

#include "Accessible.h"
#include "Fonts.h"
#include "OneSize.h"
#include "Scale.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace qtkit {

Backlink::~Backlink() {
    if (control)
        control->native().widget = nullptr;
}

void Graphic::BeGraphic(QWidget* self) {
    self_ = self;
    form_ = qobject_cast<Form*>(self->parentWidget());
    if (form_)
        form_->Adopt(self, this);
}

void Graphic::Changed(const QRect& r) {
    if (!form_)
        self_->update(r);
    else if (shown_ && self_->isVisible())
        form_->Dirty(r.translated(self_->pos()));
}

void Graphic::SetShowing(bool shown) {
    if (!form_ || self_->isHidden()) {
        self_->setVisible(shown);
        if (!form_)
            return;
    }
    if (shown == shown_)
        return;
    shown_ = shown;
    // Hidden, the widget under the mouse is what lies below it (its hint
    // is not shown, the mouse's events go there).
    self_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (self_->isVisible()) {
        // A picture shown or hidden alone: its place may be painted as
        // composed (PaintComposed).
        form_->Dirty(self_->geometry(), dynamic_cast<const Image*>(this) != nullptr);
        // Told to assistive technology as Qt tells a widget's showing.
        QAccessibleEvent event(self_, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
    }
}

// It paints every pixel: where no picture or label hides a place, it fills
// it with its background itself.
Form::Form() : QWidget(nullptr) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Form::Adopt(QWidget* control, Graphic*) {
    // Qt leaves a child whose updates are off out of its own painting, and
    // out of the marking of what a change of it leaves to paint: the form
    // follows where it shows (eventFilter).
    control->setUpdatesEnabled(false);
    control->installEventFilter(this);
    layersKnown_ = false;
}

namespace {

qint64 Area(const QRect& r) {
    return qint64(r.width()) * r.height();
}

// Two changes are painted as one rectangle where that paints at most this
// many times their own area: a frame's old and new place, never the board
// and a label far from it.
constexpr qint64 MergeRatio = 2;

// A rectangle of at most a board cell's area is composed once for what the
// pictures over it show there, and painted from that while they show the
// same: a piece's cell under the frame's edge is then one copy, not a copy
// and blends row by row. So many kept at most (the cells of a board and a
// goal and their pieces' comings and goings at a few frame places).
constexpr qint64 ComposedArea = 64 * 64;
constexpr qint64 ComposedBytes = 512 * 1024;

} // namespace

bool Form::Merges(const Pending& a, const Pending& b) {
    // Two small pictures' places that come and go stay apart: each is
    // painted as composed once (a cell whose piece comes and goes), which
    // one rectangle over both is not.
    if (a.apart && b.apart)
        return false;
    const QRect both = a.rect | b.rect;
    if (Area(both) > MergeRatio * (Area(a.rect) + Area(b.rect)))
        return false;
    // Nor where the one rectangle would reach under a windowed control that
    // neither part touches: it would be painted again for nothing.
    for (const QWidget* w : Windowed()) {
        if (w->isHidden())
            continue;
        const QRect g = w->geometry();
        if (both.intersects(g) && !a.rect.intersects(g) && !b.rect.intersects(g))
            return false;
    }
    return true;
}

void Form::Dirty(const QRect& r, bool apart) {
    Pending add{r & rect(), apart && Area(r & rect()) <= ComposedArea};
    if (add.rect.isEmpty())
        return;
    // Merged into one rectangle with every pending one that is close, each
    // step's rectangle holding the ones before it: Qt's dirty region then
    // is that one rectangle, not the pieces.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (Merges(*it, add)) {
                add = {it->rect | add.rect, false};
                pending_.erase(it);
                merged = true;
                break;
            }
        }
    }
    pending_.push_back(add);
    update(add.rect);
}

bool Form::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        layersKnown_ = false;
    return QWidget::event(event);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        Dirty(w->geometry());
        break;
    case QEvent::Move:
        if (w->isVisible() && dynamic_cast<Graphic*>(w)->Showing()) {
            Dirty(QRect(static_cast<QMoveEvent*>(event)->oldPos(), w->size()));
            Dirty(w->geometry());
        }
        break;
    case QEvent::Resize:
        if (w->isVisible() && dynamic_cast<Graphic*>(w)->Showing()) {
            Dirty(QRect(w->pos(), static_cast<QResizeEvent*>(event)->oldSize()));
            Dirty(w->geometry());
        }
        break;
    case QEvent::ZOrderChange:
        layersKnown_ = false;
        Dirty(w->geometry());
        break;
    default:
        break;
    }
    return false;
}

const std::vector<Form::Layer>& Form::Layers() {
    if (!layersKnown_) {
        layers_.clear();
        windowed_.clear();
        bases_.clear();
        for (QObject* o : children()) {
            if (const auto* g = dynamic_cast<const Graphic*>(o)) {
                const auto* image = dynamic_cast<const Image*>(o);
                if (image) // it may hold the pictures above it
                    bases_.push_back(layers_.size());
                layers_.push_back({static_cast<QWidget*>(o), g, image, -1});
            } else if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow())
                windowed_.push_back(static_cast<QWidget*>(o));
        }
        layersKnown_ = true;
    }
    return layers_;
}

const std::vector<QWidget*>& Form::Windowed() {
    Layers();
    return windowed_;
}

void Form::FindHeld() {
    Layers();
    for (const std::size_t i : bases_) {
        const Image* base = layers_[i].image;
        for (std::size_t j = i + 1; j < layers_.size() && layers_[j].heldBy == int(i); ++j)
            layers_[j].heldBy = -1;
        if (!base->Holds())
            continue;
        const auto& held = base->Held();
        bool there = i + held.size() < layers_.size();
        for (std::size_t j = 0; there && j < held.size(); ++j) {
            const Layer& l = layers_[i + 1 + j];
            there = l.image && l.graphic->Showing() &&
                    l.image->PreparedPixels() == held[j].pixels &&
                    l.widget->pos() - base->pos() == held[j].at;
        }
        base->ShowHeld(there);
        if (there)
            for (std::size_t j = 0; j < held.size(); ++j)
                layers_[i + 1 + j].heldBy = int(i);
    }
}

void Form::paintEvent(QPaintEvent* event) {
    pending_.clear();
    FindHeld();
    QPainter p(this);
    // Rectangle by rectangle, each under a clip of just itself: under the
    // clip of a whole region Qt's raster engine blends span by span instead
    // of blitting, several times slower, and starts its thread pool for
    // large pictures. A region of one rectangle is that clip already.
    const QRegion& region = event->region();
    const bool one = region.rectCount() == 1;
    for (const QRect& r : region) {
        if (!one)
            p.setClipRect(r);
        PaintRect(p, r, one);
    }
    // Once the first frame is out: the counters' digits drawn ahead.
    if (!digitsDrawn_ && p.device()->devType() == QInternal::Widget) {
        digitsDrawn_ = true;
        QTimer::singleShot(0, this, [this] {
            for (const Layer& l : Layers())
                if (const auto* label = dynamic_cast<const Label*>(l.widget))
                    label->DrawDigitsAhead(devicePixelRatio());
        });
    }
}

void Form::PaintRect(QPainter& p, const QRect& r, bool alone) {
    const std::vector<Layer>& layers = Layers();
    // From the topmost that hides all of r: nothing under it shows there.
    std::size_t from = layers.size();
    while (from > 0) {
        const Layer& l = layers[from - 1];
        if (l.graphic->Showing() && l.graphic->Hides(r.translated(-l.widget->pos())))
            break;
        --from;
    }
    if (from == 0) {
        // The form's own background, as Qt fills it for a window.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, palette().brush(QPalette::Window));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (autoFillBackground())
            p.fillRect(r, palette().brush(backgroundRole()));
    } else {
        --from;
        if (PaintComposed(p, r, from))
            return;
    }
    PaintLayers(p, r, from, alone);
}

bool Form::Paints(const std::vector<Layer>& layers, std::size_t i, std::size_t from,
                  const QRect& r) {
    const Layer& l = layers[i];
    // Where it lies first: most lie elsewhere.
    const QRect& g = l.widget->geometry();
    if (g.left() > r.right() || r.left() > g.right() || g.top() > r.bottom() ||
        r.top() > g.bottom() || g.isEmpty())
        return false;
    // Shown already by the picture below it, if that was painted here.
    return l.graphic->Showing() &&
           !(l.heldBy >= 0 && std::size_t(l.heldBy) >= from && layers[l.heldBy].graphic->Showing());
}

void Form::PaintLayers(QPainter& p, const QRect& r, std::size_t from, bool alone) {
    const std::vector<Layer>& layers = Layers();
    for (std::size_t i = from; i < layers.size(); ++i) {
        if (!Paints(layers, i, from, r))
            continue;
        const Layer& l = layers[i];
        if (l.graphic->PaintOn(p, l.widget->pos(), r & l.widget->geometry())) {
            // Back to the rectangle's clip.
            if (alone)
                p.setClipping(false);
            else
                p.setClipRect(r);
        }
    }
}

bool Form::PaintComposed(QPainter& p, const QRect& r, std::size_t from) {
    if (Area(r) > ComposedArea)
        return false;
    // Composed in the pixels painted into, whole pixels apart from them;
    // not where Qt enlarges.
    const QPaintDevice* device = p.paintEngine()->paintDevice();
    const QTransform t = p.deviceTransform();
    if (device->devType() != QInternal::Image || device->devicePixelRatio() != 1 ||
        t.type() > QTransform::TxTranslate || t.dx() != qRound(t.dx()) || t.dy() != qRound(t.dy()))
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    std::array<Shows, MaxComposed> shows;
    std::size_t count = 0;
    const std::vector<Layer>& layers = Layers();
    for (std::size_t i = from; i < layers.size(); ++i) {
        if (!Paints(layers, i, from, r))
            continue;
        const Layer& l = layers[i];
        const qint64 look = l.graphic->Look();
        if (!look || count == MaxComposed)
            return false;
        shows[count++] = {l.widget, look, l.widget->geometry()};
    }
    auto found = std::find_if(composed_.begin(), composed_.end(), [&](const Composed& c) {
        return c.rect == r && c.count == count && c.pixels.format() == format &&
               std::equal(shows.begin(), shows.begin() + count, c.shows.begin());
    });
    if (found == composed_.end()) {
        QImage pixels(r.size(), format);
        QPainter q(&pixels);
        q.translate(-r.topLeft());
        PaintLayers(q, r, from, true);
        q.end();
        qint64 bytes = pixels.sizeInBytes();
        for (const Composed& c : composed_)
            bytes += c.pixels.sizeInBytes();
        for (auto it = composed_.begin(); bytes > ComposedBytes && it != composed_.end();) {
            bytes -= it->pixels.sizeInBytes();
            it = composed_.erase(it);
        }
        composed_.push_back({r, shows, count, std::move(pixels)});
        found = composed_.end() - 1;
    } else if (found + 1 != composed_.end()) {
        std::rotate(found, found + 1, composed_.end());
        found = composed_.end() - 1;
    }
    // The lowest picture hides all of r: the copy replaces every pixel.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), found->pixels);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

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
    if (native_->graphic)
        native_->graphic->SetShowing(visible);
    else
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
    return native_->graphic ? native_->graphic->Showing() : !native_->widget->isHidden();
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
