#include "QtKit.h"

#include "AutoRepeat.h"
#include "KeyColour.h"
#include "Keys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace qtkit {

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

Button::Button(QWidget* parent) : Control<QPushButton>(parent) {
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        auto* button = static_cast<TButton*>(control);
        if (button && button->OnClick)
            RunGuarded([button] { button->OnClick(button); });
    });
}

void Button::keyPressEvent(QKeyEvent* event) {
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
        if (auto* form = qobject_cast<Form*>(window())) {
            form->SelectNext(this, event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
            return;
        }
        break;
    default:
        break;
    }
    Control<QPushButton>::keyPressEvent(event);
}

const QImage* PreparedBevels::Find(const QStyle& style, const QStyleOptionButton& option,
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

void Button::paintEvent(QPaintEvent*) {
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

BitBtn::BitBtn(QWidget* parent) : Button(parent) {}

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

void BitBtn::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    // The glyph's key colour lets the button face show through.
    const QImage seeThrough = glyph.hasAlphaChannel() ? glyph : MaskKeyColour(glyph);
    setIcon(QIcon(new GlyphEngine(QPixmap::fromImage(seeThrough))));
    setIconSize(glyph.size());
}

void BitBtn::keyReleaseEvent(QKeyEvent* event) {
    const bool repeated = event->isAutoRepeat() && !KeyReleasesAreReal();
    auto* button = static_cast<TBitBtn*>(control);
    if (!repeated && button && button->OnKeyUp) {
        uint16_t key = VirtualKeyCode(event->key(), event->modifiers(), event->nativeVirtualKey());
#ifdef Q_OS_WIN
        // Windows' own code of the key, where the event came from it.
        if (event->nativeVirtualKey())
            key = static_cast<uint16_t>(event->nativeVirtualKey());
#endif
        const Qt::KeyboardModifiers mods = event->modifiers();
        const kit::ShiftState shift{bool(mods & Qt::ShiftModifier),
                                    bool(mods & Qt::ControlModifier), bool(mods & Qt::AltModifier)};
        RunGuarded([&] { button->OnKeyUp(button, key, shift); });
    }
    Button::keyReleaseEvent(event);
}

namespace {

// A bevel drawn at build time as the buttons' painting takes it: made once
// for each set of bevels, which the program holds for its whole run.
const PreparedBevels& BevelsOf(const kit::PreparedBevels& b) {
    static std::map<const kit::PreparedBevels*, std::unique_ptr<PreparedBevels>> made;
    std::unique_ptr<PreparedBevels>& out = made[&b];
    if (!out) {
        out = std::make_unique<PreparedBevels>(PreparedBevels{QString::fromLatin1(b.style),
                                                              QSize(b.width, b.height),
                                                              {},
                                                              QStyle::State(int(b.states)),
                                                              {}});
        for (int i = 0; i < b.paletteCount; ++i)
            out->palette.emplace_back(Qt::BrushStyle(b.palette[2 * i]), b.palette[2 * i + 1]);
        for (int i = 0; i < b.lookCount; ++i)
            out->looks.emplace_back(QStyle::State(int(b.looks[i].state)),
                                    QImage(reinterpret_cast<const uchar*>(b.looks[i].pixels),
                                           b.width, b.height, qsizetype(b.width) * 4,
                                           QImage::Format_ARGB32_Premultiplied));
    }
    return *out;
}

} // namespace

} // namespace qtkit

using qtkit::Widget;

TButton::TButton(TForm& owner)
    : TWinControl(owner, qtkit::MakeNative<qtkit::Button>(owner, true)) {}

TButton::TButton(TForm& owner, std::unique_ptr<Native> native)
    : TWinControl(owner, std::move(native)) {}

void TButton::SetCaption(const kit::Text& caption) {
    Widget(this)->setText(QString::fromUtf8(caption));
}

void TButton::SetFont(const kit::Font& font) {
    qtkit::ApplyFont(*Widget(this), font);
}

TBitBtn::TBitBtn(TForm& owner) : TButton(owner, qtkit::MakeNative<qtkit::BitBtn>(owner, true)) {}

void TBitBtn::SetGlyph(const kit::Bitmap& glyph) {
    Widget(this)->SetGlyph(qtkit::ImageOf(glyph));
}

void TBitBtn::SetPreparedBevels(const kit::PreparedBevels* bevels) {
    Widget(this)->SetPreparedBevels(bevels ? &qtkit::BevelsOf(*bevels) : nullptr);
}
