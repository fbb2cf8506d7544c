#include "QtKit.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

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

// What counters are made of.
constexpr char16_t DigitChars[] = u"0123456789/";
constexpr int DigitCount = 11;

int DigitIndex(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : u == u'/' ? 10 : -1;
}

// The digits and the slash of one font, shaped once: where shaping them
// one after another only adds up their advances (no pair kerned, joined
// or moved), a caption made of them is laid out from these, not shaped.
struct ShapedDigits {
    QFont font;
    QRawFont raw;
    bool usable = false;
    std::array<quint32, DigitCount> glyph{};
    std::array<qreal, DigitCount> advance{};
    std::array<QRectF, DigitCount> ink{}; // from the glyph's origin
};

// Every ordered pair of the characters once, one after another (a de
// Bruijn sequence): shaped as one line, it shows whether any pair shapes
// otherwise than its two characters alone.
QString EveryPair() {
    QString out;
    std::array<int, 2 * DigitCount> a{};
    const auto visit = [&](auto& self, int t, int p) -> void {
        if (t > 2) {
            if (2 % p == 0)
                for (int j = 1; j <= p; ++j)
                    out += QChar(DigitChars[a[j]]);
            return;
        }
        a[t] = a[t - p];
        self(self, t + 1, p);
        for (int j = a[t - p] + 1; j < DigitCount; ++j) {
            a[t] = j;
            self(self, t + 1, t);
        }
    };
    visit(visit, 1, 1);
    return out + out.front(); // the cycle closed: the last pair too
}

ShapedDigits Shape(const QFont& font) {
    ShapedDigits d;
    d.font = font;
    const QString line = EveryPair();
    QTextLayout layout(line, font);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    l.setLineWidth(1e6);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return d;
    const QGlyphRun& run = runs.front();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> at = run.positions();
    if (glyphs.size() != line.size() || at.size() != line.size() || at.front().x() != 0)
        return d;
    std::array<bool, DigitCount> seen{};
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const int c = DigitIndex(line[i]);
        const qreal step = at[i + 1].x() - at[i].x();
        if (at[i + 1].y() != at[0].y())
            return d;
        if (!seen[c]) {
            seen[c] = true;
            d.glyph[c] = glyphs[i];
            d.advance[c] = step;
        } else if (d.glyph[c] != glyphs[i] || d.advance[c] != step) {
            return d;
        }
    }
    d.raw = run.rawFont();
    for (int c = 0; c < DigitCount; ++c)
        d.ink[c] = d.raw.boundingRect(d.glyph[c]);
    d.usable = d.raw.isValid();
    return d;
}

const ShapedDigits& DigitsOf(const QFont& font) {
    static std::vector<std::unique_ptr<ShapedDigits>> fonts;
    for (const auto& d : fonts)
        if (d->font == font)
            return *d;
    fonts.push_back(std::make_unique<ShapedDigits>(Shape(font)));
    return *fonts.back();
}

// A glyph's ink as whole pixels, and one around for its smoothed edges.
QRect InkPixels(const QRectF& ink) {
    return ink.toAlignedRect().adjusted(-1, -1, 1, 1);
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
    const ShapedDigits& digits = DigitsOf(font());
    bool plain = digits.usable;
    for (QChar c : caption_)
        plain = plain && DigitIndex(c) >= 0;
    if (plain && !caption_.isEmpty()) {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        qreal x = 0;
        for (QChar ch : caption_) {
            const int c = DigitIndex(ch);
            glyphs.append(digits.glyph[c]);
            positions.append(QPointF(x, 0));
            const QRect ink = InkPixels(digits.ink[c].translated(x, 0));
            line.inks.push_back(ink);
            line.ink |= ink;
            x += digits.advance[c];
        }
        line.advance = qRound(x);
        line.glyphs.setRawFont(digits.raw);
        line.glyphs.setGlyphIndexes(glyphs);
        line.glyphs.setPositions(positions);
    } else if (!caption_.isEmpty()) {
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

void Label::Inked(const Line& line, const Line* other, std::vector<QRect>& out) const {
    const QPoint at = Baseline(line.advance);
    if (!other || line.glyphs.isEmpty() || other->glyphs.isEmpty()) {
        out.push_back(line.ink.translated(at) & rect());
        return;
    }
    // Only the glyphs the other line does not draw at the same place.
    const QPoint otherAt = Baseline(other->advance);
    const QList<quint32> glyphs = line.glyphs.glyphIndexes();
    const QList<QPointF> positions = line.glyphs.positions();
    const QList<quint32> otherGlyphs = other->glyphs.glyphIndexes();
    const QList<QPointF> otherPositions = other->glyphs.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        bool same = false;
        for (qsizetype j = 0; j < otherGlyphs.size() && !same; ++j)
            same = otherGlyphs[j] == glyphs[i] && otherPositions[j] + otherAt == positions[i] + at;
        if (!same)
            out.push_back(line.inks[std::size_t(i)].translated(at) & rect());
    }
}

void Label::SetCaption(const QString& caption) {
    if (caption == caption_)
        return;
    Laid();
    const Line before = std::move(line_);
    line_.valid = false;
    caption_ = caption;
    FitText();
    const Line& after = Laid();
    std::vector<QRect> changed;
    Inked(before, &after, changed);
    Inked(after, &before, changed);
    for (const QRect& r : changed)
        if (!r.isEmpty())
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

bool Label::PaintOn(QPainter& p, QPoint at, const QRect& clip) const {
    if (filled_ && OnForm())
        p.fillRect(clip, palette().brush(backgroundRole()));
    if (caption_.isEmpty())
        return false;
    const Line& line = Laid();
    p.setPen(palette().color(QPalette::WindowText));
    const QPoint baseline = at + Baseline(line.advance);
    bool clipped = false;
    if (!line.glyphs.isEmpty()) {
        // Only the glyphs that reach into the clip: a counter repaints one
        // digit, and the others cost as much as it, clipped away. Drawn
        // clipped to the label's box, as a widget of its own is, and to
        // what is being painted, unless they lie inside both.
        const QRect within = clip.translated(-baseline);
        std::size_t reaching = 0;
        bool inside = true;
        for (const QRect& ink : line.inks) {
            if (ink.intersects(within)) {
                ++reaching;
                inside = inside && within.contains(ink);
            }
        }
        if (!inside) {
            p.setClipRect(clip);
            clipped = true;
        }
        if (reaching == line.inks.size()) {
            p.drawGlyphRun(baseline, line.glyphs);
        } else if (reaching) {
            const QList<quint32> glyphs = line.glyphs.glyphIndexes();
            const QList<QPointF> positions = line.glyphs.positions();
            QList<quint32> someGlyphs;
            QList<QPointF> somePositions;
            for (std::size_t i = 0; i < line.inks.size(); ++i) {
                if (line.inks[i].intersects(within)) {
                    someGlyphs.append(glyphs[qsizetype(i)]);
                    somePositions.append(positions[qsizetype(i)]);
                }
            }
            QGlyphRun some = line.glyphs;
            some.setGlyphIndexes(someGlyphs);
            some.setPositions(somePositions);
            p.drawGlyphRun(baseline, some);
        }
    } else {
        p.setClipRect(clip);
        clipped = true;
        p.setFont(font());
        p.drawText(baseline, caption_);
    }
    return clipped;
}

void Label::DrawDigitsAhead(qreal ratio) const {
    if (!ShapedOnce())
        return;
    const ShapedDigits& digits = DigitsOf(font());
    QList<quint32> glyphs;
    QList<QPointF> positions;
    qreal x = 0;
    for (int c = 0; c < DigitCount; ++c) {
        glyphs.append(digits.glyph[c]);
        positions.append(QPointF(x, 0));
        x += digits.advance[c];
    }
    QGlyphRun run;
    run.setRawFont(digits.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // On one pixel: the engine renders and keeps every glyph, the pixel
    // keeps next to nothing of them.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.setDevicePixelRatio(ratio);
    QPainter p(&pixel);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawGlyphRun(QPointF(0, ascent_), run);
}

bool Label::Hides(const QRect& r) const {
    return filled_ && palette().brush(backgroundRole()).isOpaque() && rect().contains(r);
}

// Alone, not on a form.
void Label::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    for (const QRect& r : event->region())
        if (PaintOn(p, QPoint(0, 0), r & rect()))
            p.setClipping(false);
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
