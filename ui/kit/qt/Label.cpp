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
}

const Label::Shaped& Label::Shape() const {
    if (!shaped_.valid || shaped_.caption != caption_ || shaped_.font != font()) {
        const QFontMetrics fm(font());
        shaped_ = {caption_, font(), fm.horizontalAdvance(caption_), fm.boundingRect(caption_),
                   true};
    }
    return shaped_;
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

QRect Label::Inked() const {
    if (caption_.isEmpty())
        return {};
    const Shaped& s = Shape();
    // A pixel around the glyphs' boxes for their antialiased edges.
    return s.ink.translated(Baseline(s.advance)).adjusted(-1, -1, 1, 1) & rect();
}

void Label::SetCaption(const QString& caption) {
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

void Label::SetAutoSize(bool on) {
    autoSize_ = on;
    FitText();
}

void Label::FitText() {
    // The size of the text cell, as wide as the text's advance.
    if (autoSize_)
        resize(Shape().advance, ascent_ + descent_);
}

void Label::changeEvent(QEvent* event) {
    Control<QLabel>::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        std::tie(ascent_, descent_) = TextCellRows(font());
        FitText();
        update();
    }
}

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(Baseline(Shape().advance), caption_);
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
    w.setAlignment(h | (w.alignment() & Qt::AlignVertical_Mask));
}

void TLabel::SetLayout(kit::VAlign layout) {
    qtkit::Label& w = *Widget(this);
    const Qt::Alignment v = layout == kit::VAlign::Bottom   ? Qt::AlignBottom
                            : layout == kit::VAlign::Center ? Qt::AlignVCenter
                                                            : Qt::AlignTop;
    w.setAlignment((w.alignment() & Qt::AlignHorizontal_Mask) | v);
}

void TLabel::SetTransparent(bool on) {
    Widget(this)->setAutoFillBackground(!on);
}

void TLabel::SetAutoSize(bool on) {
    Widget(this)->SetAutoSize(on);
}
