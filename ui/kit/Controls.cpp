#include "Controls.h"

#include "AutoRepeat.h"
#include "KeyColour.h"
#include "Keys.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

// --- TCanvas ---------------------------------------------------------------

QRect TCanvas::ClipRect() const {
    return QRect(QPoint(0, 0), owner_->PictureSize());
}

void TCanvas::CopyRect(const QRect& dest, TCanvas& source, const QRect& sourceRect) {
    TImage& to = *owner_;
    const TImage& from = *source.owner_;
    const QRect whole(QPoint(0, 0), to.PictureSize());
    if (dest == whole && sourceRect == whole && QRect(QPoint(0, 0), from.PictureSize()) == whole) {
        // A whole picture onto a whole picture of its size: share the pixels
        // (the first drawing on either detaches them), loaded or not, and
        // with the same way of showing, what is shown too.
        to.picture_ = from.picture_;
        to.prepared_ = from.prepared_;
        to.blank_ = from.blank_;
        if (to.transparent_ == from.transparent_ && to.stretch_ == from.stretch_ &&
            to.size() == from.size() && !from.shown_.isNull()) {
            to.shown_ = from.shown_;
            to.showsPrepared_ = from.showsPrepared_;
            to.update();
            return;
        }
    } else {
        const QImage pixels = from.Bitmap();
        QPainter p(&to.Bitmap());
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dest, pixels, sourceRect);
        p.end();
        // The pixels are the control's own now.
        to.prepared_ = {};
        to.blank_ = {};
    }
    to.PictureChanged();
}

// --- TImage ----------------------------------------------------------------

TImage::TImage(QWidget* parent) : TControl<QWidget>(parent) {}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    prepared_ = {};
    blank_ = {};
    PictureChanged();
}

void TImage::SetPicture(const TPreparedPicture& picture) {
    picture_ = QImage();
    prepared_ = picture;
    blank_ = {};
    PictureChanged();
}

const QImage& TImage::Picture() const {
    return Bitmap();
}

QImage& TImage::Bitmap() const {
    if (picture_.isNull()) {
        if (prepared_.load) {
            picture_ = prepared_.load();
        } else if (!blank_.isEmpty()) {
            picture_ = QImage(blank_, QImage::Format_RGB32);
            picture_.fill(Qt::white);
        }
    }
    return picture_;
}

QSize TImage::PictureSize() const {
    if (!picture_.isNull())
        return picture_.size();
    if (prepared_.load)
        return prepared_.size;
    return blank_.isEmpty() ? QSize(0, 0) : blank_;
}

TCanvas& TImage::Canvas() {
    // The new bitmap is made when it is first drawn on or read: the cells'
    // are replaced whole by a copy right away.
    if (PictureSize().isEmpty())
        blank_ = size();
    return canvas_;
}

void TImage::SetAutoSize(bool on) {
    autoSize_ = on;
    PictureChanged();
}

void TImage::SetStretch(bool on) {
    stretch_ = on;
    PictureChanged();
}

void TImage::SetTransparent(bool on) {
    transparent_ = on;
    PictureChanged();
}

void TImage::PictureChanged() {
    const QSize own = PictureSize();
    showsPrepared_ = false;
    if (own.isEmpty()) {
        shown_ = QPixmap();
        update();
        return;
    }
    if (autoSize_ && !stretch_)
        resize(own);
    const QSize target = stretch_ ? size() : own;
    if (prepared_.load && prepared_.transparent == transparent_ &&
        Covers(prepared_.shown.size(), target)) {
        // Already in the pixmap's own format: the pixmap wraps the pixels.
        shown_ = QPixmap::fromImage(prepared_.shown);
        showsPrepared_ = true;
    } else {
        QImage img = transparent_ ? MaskKeyColour(Bitmap()) : Bitmap();
        if (img.size() != target)
            img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        shown_ = QPixmap::fromImage(img);
    }
    // An opaque picture covering the control spares painting what lies under it.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent_ && Covers(shown_.size(), size()));
    update();
}

bool TImage::Covers(QSize shown, QSize target) const {
    if (shown == target)
        return true;
    // Or all of it that lies inside the parent, where it is ever seen.
    const QWidget* parent = parentWidget();
    if (!parent || shown.width() > target.width() || shown.height() > target.height())
        return false;
    return QRect(pos(), shown).contains(QRect(pos(), target) & parent->rect());
}

void TImage::moveEvent(QMoveEvent* event) {
    TControl<QWidget>::moveEvent(event);
    // Moved, a picture cut at the parent's edge may no longer cover it.
    if (!shown_.isNull() && shown_.size() != (stretch_ ? size() : PictureSize()))
        PictureChanged();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (shown_.isNull())
        return;
    // Rectangle by rectangle, each under a clip of just itself: under the
    // clip of a whole region (the opaque controls above cut holes in it)
    // Qt's raster engine blends span by span instead of blitting, several
    // times slower, and starts its thread pool for large pictures.
    QPainter p(this);
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.drawPixmap(r.topLeft(), shown_, r);
    }
}

// --- TLabel ----------------------------------------------------------------

namespace {

// The rows of a font's text cell above and below the baseline, from its
// horizontal header (the metrics the layout's Japanese fonts were made
// with, ascent plus descent = the character height), else from what Qt
// reports. The ascent is rounded up and the descent down: the cell keeps
// its height, and glyphs reaching up to the ascent keep their tops.
std::pair<int, int> TextCellRows(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    qreal ascent = 0, descent = 0;
    if (head.size() >= 20 && hhea.size() >= 8) {
        const auto unitsPerEm = qFromBigEndian<quint16>(head.constData() + 18);
        const qreal scale = raw.pixelSize() / qMax<quint16>(unitsPerEm, 1);
        ascent = qFromBigEndian<qint16>(hhea.constData() + 4) * scale;
        descent = -qFromBigEndian<qint16>(hhea.constData() + 6) * scale;
    } else {
        const QFontMetricsF fm(font);
        ascent = fm.ascent();
        descent = fm.descent();
    }
    constexpr qreal slack = 1.0 / 64; // a font's rounding, not a pixel
    return {int(std::ceil(ascent - slack)), int(std::floor(descent + slack))};
}

} // namespace

TLabel::TLabel(QWidget* parent) : TControl<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    std::tie(ascent_, descent_) = TextCellRows(font());
}

const TLabel::Shaped& TLabel::Shape() const {
    if (!shaped_.valid || shaped_.caption != caption_ || shaped_.font != font()) {
        const QFontMetrics fm(font());
        shaped_ = {caption_, font(), fm.horizontalAdvance(caption_), fm.boundingRect(caption_),
                   true};
    }
    return shaped_;
}

QPoint TLabel::Baseline(int advance) const {
    const int cell = ascent_ + descent_;
    const Qt::Alignment a = alignment();
    const int left = a & Qt::AlignRight     ? width() - advance
                     : a & Qt::AlignHCenter ? (width() - advance) / 2
                                            : 0;
    const int top = a & Qt::AlignBottom    ? height() - cell
                    : a & Qt::AlignVCenter ? (height() - cell) / 2
                                           : 0;
    return {left, top + ascent_};
}

QRect TLabel::Inked() const {
    if (caption_.isEmpty())
        return {};
    const Shaped& s = Shape();
    // A pixel around the glyphs' boxes for their antialiased edges.
    return s.ink.translated(Baseline(s.advance)).adjusted(-1, -1, 1, 1) & rect();
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == caption_)
        return;
    const QRect before = Inked();
    caption_ = caption;
    FitText();
    update(QRegion(before) + Inked());
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    FitText();
}

void TLabel::FitText() {
    // The size of the text cell, as wide as the text's advance.
    if (autoSize_)
        resize(Shape().advance, ascent_ + descent_);
}

void TLabel::changeEvent(QEvent* event) {
    TControl<QLabel>::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        std::tie(ascent_, descent_) = TextCellRows(font());
        FitText();
        update();
    }
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(Baseline(Shape().advance), caption_);
}

// --- TButton, TBitBtn ------------------------------------------------------

namespace {

// The old platform's focus rectangle: every other pixel of the outline
// inverted, so that it shows on any face or glyph. Each pixel is a square
// of the layout, enlarged whole on a denser screen.
void DrawFocusRect(QPainter& p, const QRect& r) {
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    auto dot = [&p](int x, int y) {
        if ((x + y) % 2 == 0)
            p.fillRect(QRect(x, y, 1, 1), Qt::black);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        dot(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        dot(r.left(), y);
        dot(r.right(), y);
    }
    p.restore();
}

// The modifiers that keep Enter from clicking, as the old platform had it;
// keypad Enter and the Windows key are none.
bool ShiftCtrlOrAlt(const QKeyEvent* event) {
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

TButton::TButton(QWidget* parent) : TControl<QPushButton>(parent) {
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            RunGuarded([this] { OnClick(this); });
    });
}

void TButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ShiftCtrlOrAlt(event))
            break; // not a click; the key goes on as any other
        click();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // With Alt held the window does nothing with the arrows.
        if (event->modifiers() & Qt::AltModifier) {
            event->ignore();
            return;
        }
        if (auto* form = qobject_cast<TForm*>(window())) {
            form->SelectNext(this, event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
            return;
        }
        break;
    default:
        break;
    }
    TControl<QPushButton>::keyPressEvent(event);
}

const QImage* TPreparedBevels::Find(const QStyle& style, const QStyleOptionButton& option,
                                    const QPaintDevice& device) const {
    if ((option.state & ~states) || option.features != QStyleOptionButton::None ||
        option.rect != QRect(QPoint(0, 0), size) || device.devicePixelRatio() != 1.0 ||
        option.direction != Qt::LeftToRight || style.name() != this->style)
        return nullptr;
    std::size_t i = 0;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r, ++i) {
            const QBrush& b = option.palette.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r));
            if (i >= palette.size() || palette[i] != std::pair(b.style(), b.color().rgba()))
                return nullptr;
        }
    }
    for (const auto& [state, look] : looks)
        if (state == option.state)
            return &look;
    return nullptr;
}

void TButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style's own cue would show only after keyboard navigation, and
    // differently; the rectangle below stands for the focus instead.
    option.state &= ~QStyle::State_HasFocus;
    const QImage* bevel = bevels_ ? bevels_->Find(*style(), option, *p.device()) : nullptr;
    if (bevel) {
        // What the style's CE_PushButton draws, with the bevel drawn ahead.
        p.drawImage(QPoint(0, 0), *bevel);
        QStyleOptionButton label = option;
        label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        p.drawControl(QStyle::CE_PushButtonLabel, label);
    } else {
        p.drawControl(QStyle::CE_PushButton, option);
    }
    if (hasFocus())
        DrawFocusRect(p, rect().adjusted(4, 4, -4, -4));
}

TBitBtn::TBitBtn(QWidget* parent) : TButton(parent) {}

namespace {

// Every pixel an exact ratio x ratio block (Qt's unsmoothed scaling is
// off by a row here and there at large ratios).
QImage Enlarged(const QImage& picture, int ratio) {
    const QImage from = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage to(from.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < to.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(from.constScanLine(y / ratio));
        auto* out = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < to.width(); ++x)
            out[x] = in[x / ratio];
    }
    return to;
}

// A glyph enlarged without smoothing, by the whole ratio of the screen that
// asks, when it asks: one copy kept, for the last ratio asked for, and
// never larger than that screen. The style derives the disabled look from
// the glyph at its own size.
class GlyphEngine final : public QIconEngine {
public:
    explicit GlyphEngine(const QPixmap& glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return glyph_.size().boundedTo(size);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize&, QIcon::Mode mode, QIcon::State, qreal scale) override {
        const QPixmap& own = mode == QIcon::Disabled ? Disabled() : glyph_;
        const int ratio = std::min(std::max(1, int(std::ceil(scale - 1e-6))), Largest());
        if (ratio == 1)
            return own;
        if (enlarged_.isNull() || enlargedRatio_ != ratio || enlargedMode_ != mode) {
            enlarged_ = QPixmap::fromImage(Enlarged(own.toImage(), ratio));
            enlarged_.setDevicePixelRatio(ratio);
            enlargedRatio_ = ratio;
            enlargedMode_ = mode;
        }
        return enlarged_;
    }

    QIconEngine* clone() const override { return new GlyphEngine(*this); }

private:
    const QPixmap& Disabled() {
        if (disabled_.isNull()) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            disabled_ =
                QApplication::style()->generatedIconPixmap(QIcon::Disabled, glyph_, &option);
        }
        return disabled_;
    }

    // The largest ratio at which the glyph still fits on some screen.
    int Largest() const {
        int most = 1;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSize room = screen->size() * screen->devicePixelRatio();
            most = std::max(most, std::min(room.width() / std::max(1, glyph_.width()),
                                           room.height() / std::max(1, glyph_.height())));
        }
        return most;
    }

    QPixmap glyph_, disabled_, enlarged_;
    int enlargedRatio_ = 1;
    QIcon::Mode enlargedMode_ = QIcon::Normal;
};

} // namespace

void TBitBtn::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    // The glyph's key colour lets the button face show through.
    const QImage seeThrough = glyph.hasAlphaChannel() ? glyph : MaskKeyColour(glyph);
    setIcon(QIcon(new GlyphEngine(QPixmap::fromImage(seeThrough))));
    setIconSize(glyph.size());
}

void TBitBtn::keyReleaseEvent(QKeyEvent* event) {
    const bool repeated = event->isAutoRepeat() && !KeyReleasesAreReal();
    if (!repeated && OnKeyUp) {
        uint16_t key = VirtualKeyCode(event->key(), event->modifiers(), event->nativeVirtualKey());
#ifdef Q_OS_WIN
        // Windows' own code of the key, where the event came from it.
        if (event->nativeVirtualKey())
            key = static_cast<uint16_t>(event->nativeVirtualKey());
#endif
        const Qt::KeyboardModifiers shift = event->modifiers();
        RunGuarded([&] { OnKeyUp(this, key, shift); });
    }
    TButton::keyReleaseEvent(event);
}

// --- TEdit, TMemo ----------------------------------------------------------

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

// --- TForm -----------------------------------------------------------------

TForm::TForm() : QWidget(nullptr) {}

void TForm::DoCreate() {
    if (OnCreate)
        RunGuarded([this] { OnCreate(this); });
}

void TForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A form has one size and no maximise button, yet Qt's own title bar
    // on Wayland offers maximise on every window (and the compositor then
    // moves the window into a corner, its size unchanged): the window
    // leaves that state again at once.
    const Qt::WindowStates enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & enlarged) &&
        !(windowFlags() & Qt::WindowMaximizeButtonHint))
        QTimer::singleShot(0, this,
                           [this, enlarged] { setWindowState(windowState() & ~enlarged); });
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
