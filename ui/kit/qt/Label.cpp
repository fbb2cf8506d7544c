#include "QtKit.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QtEndian>

#include <cmath>
#include <tuple>
#include <utility>

namespace qtkit {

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

Label::Label(QWidget* parent) : Control<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    std::tie(ascent_, descent_) = TextCellRows(font());
    BeGraphic(this);
}

const Label::Line& Label::Laid() const {
    if (line_.valid && line_.caption == caption_ && line_.font == font())
        return line_;
    Line line;
    line.caption = caption_;
    line.font = font();
    line.valid = true;
    if (!caption_.isEmpty()) {
        const QFontMetrics fm(font());
        line.advance = fm.horizontalAdvance(caption_);
        line.ink = fm.boundingRect(caption_).adjusted(-1, -1, 1, 1);
    }
    line_ = std::move(line);
    return line_;
}

QPoint Label::Baseline(int advance) const {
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

QRegion Label::Inked(const Line& line) const {
    return QRegion(line.ink.translated(Baseline(line.advance)) & rect());
}

void Label::SetCaption(const QString& caption) {
    if (caption == caption_)
        return;
    const Line before = Laid();
    caption_ = caption;
    FitText();
    const Line& after = Laid();
    for (const QRect& r : Inked(before) + Inked(after))
        Changed(r);
    if (accessibleName().isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void Label::SetAutoSize(bool on) {
    autoSize_ = on;
    FitText();
}

void Label::SetAlignment(Qt::Alignment a) {
    setAlignment(a);
    Changed(rect());
}

void Label::SetTransparent(bool on) {
    // On a form the form fills it; a widget Qt fills itself would be opaque
    // to Qt, which would then paint nothing of the form under it.
    filled_ = !on;
    if (!OnForm())
        setAutoFillBackground(!on);
    Changed(rect());
}

void Label::FitText() {
    // The size of the text cell, as wide as the text's advance.
    if (autoSize_)
        resize(Laid().advance, ascent_ + descent_);
}

void Label::changeEvent(QEvent* event) {
    Control<QLabel>::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        std::tie(ascent_, descent_) = TextCellRows(font());
        FitText();
        Changed(rect());
    } else if (event->type() == QEvent::PaletteChange) {
        Changed(rect());
    }
}

void Label::PaintOn(QPainter& p, QPoint at, const QRect& clip) const {
    if (filled_ && OnForm())
        p.fillRect(clip, palette().brush(backgroundRole()));
    if (caption_.isEmpty())
        return;
    const Line& line = Laid();
    // Drawn clipped to the label's box, as a widget of its own is.
    p.save();
    p.setClipRect(clip, Qt::IntersectClip);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(at + Baseline(line.advance), caption_);
    p.restore();
}

bool Label::Hides(const QRect& r) const {
    return filled_ && palette().brush(backgroundRole()).isOpaque() && rect().contains(r);
}

// Alone, not on a form.
void Label::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    PaintOn(p, QPoint(0, 0), event->rect() & rect());
}

} // namespace qtkit

using qtkit::Widget;

// Flush left at the top, as the old platform's labels start.
TLabel::TLabel(TForm& owner) : TControl(owner, qtkit::MakeNative<qtkit::Label>(owner, false)) {
    Widget(this)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const kit::Text& caption) {
    Widget(this)->SetCaption(QString::fromUtf8(caption));
}

kit::Text TLabel::Caption() const {
    return Widget(this)->Caption().toStdString();
}

void TLabel::SetFont(const kit::Font& font) {
    qtkit::ApplyFont(*Widget(this), font);
}

void TLabel::SetAlignment(kit::HAlign alignment) {
    qtkit::Label& w = *Widget(this);
    const Qt::Alignment h = alignment == kit::HAlign::Right    ? Qt::AlignRight
                            : alignment == kit::HAlign::Center ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
    w.SetAlignment(h | (w.alignment() & Qt::AlignVertical_Mask));
}

void TLabel::SetLayout(kit::VAlign layout) {
    qtkit::Label& w = *Widget(this);
    const Qt::Alignment v = layout == kit::VAlign::Bottom   ? Qt::AlignBottom
                            : layout == kit::VAlign::Center ? Qt::AlignVCenter
                                                            : Qt::AlignTop;
    w.SetAlignment((w.alignment() & Qt::AlignHorizontal_Mask) | v);
}

void TLabel::SetTransparent(bool on) {
    Widget(this)->SetTransparent(on);
}

void TLabel::SetAutoSize(bool on) {
    Widget(this)->SetAutoSize(on);
}
