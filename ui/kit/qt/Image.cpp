#include "Controls.h"

#include "KeyColour.h"

#include <QPaintEvent>
#include <QPainter>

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
