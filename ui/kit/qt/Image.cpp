#include "QtKit.h"

#include "KeyColour.h"

#include <QPaintEvent>
#include <QPainter>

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

Image::Image(QWidget* parent) : Control<QWidget>(parent) {}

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

void Image::paintEvent(QPaintEvent* event) {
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
                                    {}};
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
