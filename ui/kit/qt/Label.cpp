#include "Controls.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QtEndian>

#include <cmath>
#include <tuple>
#include <utility>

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
