#include "QtKit.h"

#include "KeyColour.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <cstring>
#include <memory>

namespace qtkit {

QRect Canvas::ClipRect() const {
    return QRect(QPoint(0, 0), owner_->PictureSize());
}

void Canvas::CopyRect(const QRect& dest, Canvas& source, const QRect& sourceRect) {
    Image& to = *owner_;
    const Image& from = *source.owner_;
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
            to.shownParts_ = from.shownParts_;
            to.showsPrepared_ = from.showsPrepared_;
            to.opaque_ = from.opaque_;
            to.Changed(to.rect());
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

Image::Image(QWidget* parent) : Control<QWidget>(parent) {
    BeGraphic(this);
}

void Image::SetPicture(const QImage& picture) {
    picture_ = picture;
    prepared_ = {};
    blank_ = {};
    PictureChanged();
}

void Image::SetPicture(const PreparedPicture& picture) {
    picture_ = QImage();
    prepared_ = picture;
    blank_ = {};
    PictureChanged();
}

const QImage& Image::Picture() const {
    return Bitmap();
}

QImage& Image::Bitmap() const {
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

QSize Image::PictureSize() const {
    if (!picture_.isNull())
        return picture_.size();
    if (prepared_.load)
        return prepared_.size;
    return blank_.isEmpty() ? QSize(0, 0) : blank_;
}

Canvas& Image::Canvas() {
    // The new bitmap is made when it is first drawn on or read: the cells'
    // are replaced whole by a copy right away.
    if (PictureSize().isEmpty())
        blank_ = size();
    return canvas_;
}

void Image::SetAutoSize(bool on) {
    autoSize_ = on;
    PictureChanged();
}

void Image::SetStretch(bool on) {
    stretch_ = on;
    PictureChanged();
}

void Image::SetTransparent(bool on) {
    transparent_ = on;
    PictureChanged();
}

void Image::PictureChanged() {
    const QSize own = PictureSize();
    showsPrepared_ = false;
    shownParts_.clear();
    plain_ = QPixmap();
    enlarged_.clear();
    heldShown_ = true; // until the form finds otherwise
    if (own.isEmpty()) {
        shown_ = QPixmap();
        opaque_ = false;
        Changed(rect());
        return;
    }
    if (autoSize_ && !stretch_)
        resize(own);
    const QSize target = stretch_ ? size() : own;
    if (prepared_.load && prepared_.transparent == transparent_ &&
        Covers(prepared_.shown.size(), target)) {
        // Already in the pixmap's own format: the pixmap wraps the pixels,
        // touching none of them (Qt would look for a see-through pixel).
        shown_ = QPixmap::fromImage(prepared_.shown, Qt::NoOpaqueDetection);
        for (const auto& [at, part] : prepared_.parts)
            shownParts_.emplace_back(at, QPixmap::fromImage(part, Qt::NoOpaqueDetection));
        showsPrepared_ = true;
    } else {
        QImage img = transparent_ ? MaskKeyColour(Bitmap()) : Bitmap();
        if (img.size() != target)
            img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        shown_ = QPixmap::fromImage(img);
    }
    // An opaque picture covering the control spares painting what lies under
    // it: on a form, the form starts there; elsewhere Qt does.
    opaque_ = !transparent_ && Covers(shown_.size(), size());
    if (!OnForm())
        setAttribute(Qt::WA_OpaquePaintEvent, opaque_);
    Changed(rect());
}

bool Image::Covers(QSize shown, QSize target) const {
    if (shown == target)
        return true;
    // Or all of it that lies inside the parent, where it is ever seen.
    const QWidget* parent = parentWidget();
    if (!parent || shown.width() > target.width() || shown.height() > target.height())
        return false;
    return QRect(pos(), shown).contains(QRect(pos(), target) & parent->rect());
}

void Image::moveEvent(QMoveEvent* event) {
    Control<QWidget>::moveEvent(event);
    // Moved, a picture cut at the parent's edge may no longer cover it.
    if (!shown_.isNull() && shown_.size() != (stretch_ ? size() : PictureSize()))
        PictureChanged();
}

bool Image::PaintOn(QPainter& p, QPoint at, const QRect& clip) const {
    // Only the pixels inside the clip, so no clip is needed.
    if (!shownParts_.empty()) {
        for (const auto& [place, part] : shownParts_) {
            const QRect r = clip.translated(-at - place) & part.rect();
            if (!r.isEmpty())
                Draw(p, at + place, part, r);
        }
        return false;
    }
    const QPixmap& pixels = heldShown_ ? shown_ : plain_;
    if (pixels.isNull())
        return false;
    const QRect r = clip.translated(-at) & pixels.rect();
    if (!r.isEmpty())
        Draw(p, at, pixels, r);
    return false;
}

// Rectangle `r` of `pixels` at `at`. On a device that enlarges by a whole
// number, Qt would enlarge the pixels again on every paint: they are
// enlarged once, at the first paint, each pixel to a square of the same
// pixel (as Qt enlarges them), and then copied as they are.
void Image::Draw(QPainter& p, QPoint at, const QPixmap& pixels, const QRect& r) const {
    // The pixels painted into, also where the painter is redirected.
    const qreal ratio = p.paintEngine()->paintDevice()->devicePixelRatio();
    const int n = qRound(ratio);
    const QTransform& t = p.worldTransform(); // whole pixels apart at most
    if (n > 1 && ratio == n && t.type() <= QTransform::TxTranslate && t.dx() == qRound(t.dx()) &&
        t.dy() == qRound(t.dy()) && pixels.depth() == 32) {
        const QPixmap& big = AtRatio(pixels, n);
        p.drawPixmap(QPointF(r.topLeft() + at), big,
                     QRectF(r.x() * n, r.y() * n, r.width() * n, r.height() * n));
        return;
    }
    p.drawPixmap(r.topLeft() + at, pixels, r);
}

const QPixmap& Image::AtRatio(const QPixmap& pixels, int ratio) const {
    const qint64 key = pixels.cacheKey();
    for (const auto& [k, big] : enlarged_)
        if (k == key && big.devicePixelRatio() == ratio)
            return big;
    QImage big = qtkit::Enlarged(pixels.toImage(), ratio);
    big.setDevicePixelRatio(ratio);
    enlarged_.emplace_back(key, QPixmap::fromImage(std::move(big), Qt::NoOpaqueDetection));
    return enlarged_.back().second;
}

const void* Image::PreparedPixels() const {
    return showsPrepared_ ? prepared_.shown.constBits() : nullptr;
}

const std::vector<PreparedPicture::Held>& Image::Held() const {
    static const std::vector<PreparedPicture::Held> none;
    return showsPrepared_ ? prepared_.held : none;
}

void Image::ShowHeld(bool shown) const {
    if (prepared_.held.empty() || shown == heldShown_)
        return;
    heldShown_ = shown;
    if (!shown && plain_.isNull()) {
        QImage img = transparent_ ? MaskKeyColour(Bitmap()) : Bitmap();
        const QSize target = stretch_ ? size() : PictureSize();
        if (img.size() != target)
            img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        plain_ = QPixmap::fromImage(img);
    }
}

qint64 Image::Look() const {
    // The parts are cut from shown_ and change with it.
    return (heldShown_ || !shownParts_.empty() ? shown_ : plain_).cacheKey();
}

bool Image::Hides(const QRect& r) const {
    return opaque_ && QRect(QPoint(0, 0), shown_.size()).contains(r);
}

// Alone, not on a form. Rectangle by rectangle, each under a clip of just
// itself: under the clip of a whole region (the opaque controls above cut
// holes in it) Qt's raster engine blends span by span instead of blitting,
// several times slower, and starts its thread pool for large pictures.
void Image::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        PaintOn(p, QPoint(0, 0), r);
    }
}

// The pixels of a bitmap as an image over them, not copied: kept alive by
// the bitmap's owner, or embedded.
QImage ImageOf(const kit::Bitmap& b) {
    const QImage::Format format = b.format == kit::PixelFormat::Argb32Premultiplied
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_RGB32;
    const auto* bits = reinterpret_cast<const uchar*>(b.pixels);
    const qsizetype stride = qsizetype(b.width) * 4;
    if (!b.keep)
        return QImage(bits, b.width, b.height, stride, format);
    return QImage(
        bits, b.width, b.height, stride, format,
        [](void* keep) { delete static_cast<std::shared_ptr<const void>*>(keep); },
        new std::shared_ptr<const void>(b.keep));
}

QImage Enlarged(const QImage& small, int ratio) {
    QImage big(small.size() * ratio, small.format());
    const int w = small.width();
    const std::size_t line = std::size_t(big.width()) * 4;
    for (int y = 0; y < small.height(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(small.constScanLine(y));
        uchar* first = big.bits() + std::size_t(y) * ratio * big.bytesPerLine();
        auto* to = reinterpret_cast<quint32*>(first);
        if (ratio == 2) {
            for (int x = 0; x < w; ++x)
                to[2 * x] = to[2 * x + 1] = from[x];
        } else {
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < ratio; ++k)
                    to[x * ratio + k] = from[x];
        }
        for (int k = 1; k < ratio; ++k)
            std::memcpy(first + std::size_t(k) * big.bytesPerLine(), first, line);
    }
    return big;
}

} // namespace qtkit

using qtkit::Widget;

kit::Rect TCanvas::ClipRect() const {
    const QRect r = Widget(&owner_)->Canvas().ClipRect();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TCanvas::CopyRect(const kit::Rect& dest, TCanvas& source, const kit::Rect& sourceRect) {
    Widget(&owner_)->Canvas().CopyRect(
        QRect(dest.left, dest.top, dest.Width(), dest.Height()), Widget(&source.owner_)->Canvas(),
        QRect(sourceRect.left, sourceRect.top, sourceRect.Width(), sourceRect.Height()));
}

TImage::TImage(TForm& owner) : TControl(owner, qtkit::MakeNative<qtkit::Image>(owner, false)) {}

void TImage::SetPicture(const kit::PreparedPicture& picture) {
    qtkit::PreparedPicture prepared{QSize(picture.size.width, picture.size.height),
                                    picture.transparent,
                                    qtkit::ImageOf(picture.shown),
                                    {},
                                    {},
                                    {}};
    for (const kit::PreparedPicture::Part& part : picture.parts)
        prepared.parts.emplace_back(QPoint(part.rect.left, part.rect.top),
                                    qtkit::ImageOf(part.pixels));
    for (const kit::PreparedPicture::Held& h : picture.held)
        prepared.held.push_back({h.pixels, QPoint(h.at.x, h.at.y)});
    if (picture.original)
        prepared.load = [original = picture.original] { return qtkit::ImageOf(original()); };
    else // nothing better to stand for the picture's own pixels
        prepared.load = [shown = prepared.shown] { return shown; };
    Widget(this)->SetPicture(prepared);
}

TCanvas& TImage::Canvas() {
    Widget(this)->Canvas();
    return canvas_;
}

void TImage::SetAutoSize(bool on) {
    Widget(this)->SetAutoSize(on);
}

void TImage::SetStretch(bool on) {
    Widget(this)->SetStretch(on);
}

void TImage::SetTransparent(bool on) {
    Widget(this)->SetTransparent(on);
}
