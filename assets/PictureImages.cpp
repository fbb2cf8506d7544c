/*
 * Wraps embedded pixels in QImages without copying them, and decodes BMPs from Qt's resources for
 * callers that want a picture's own pixels. The plain Original builds on images::Original and
 * hands out a pointer into the converted image.
 */
#include "PictureImages.h"

#include "Pictures.h"

#include <QPixmap>
#include <QString>

namespace pictures {

Decoded Original(const Prepared& picture) {
    auto image = std::make_shared<const QImage>(
        images::Original(picture).convertToFormat(QImage::Format_RGB32));
    // The image itself serves as keep, so its pixels live as long as the result; RGB32 rows have
    // no padding.
    return {image->width(), image->height(), reinterpret_cast<const uint32_t*>(image->constBits()),
            image};
}

namespace images {

QImage Shown(const Prepared& picture) {
    return QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.shownWidth,
                  picture.shownHeight, qsizetype(picture.shownWidth) * 4,
                  picture.keyed ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QImage Original(const Prepared& picture) {
    return QImage(QStringLiteral(":/pictures/") + QLatin1String(picture.file));
}

QIcon Icon(std::string_view file) {
    QIcon icon;
    // A name other than IconName throws here.
    for (const IconImage& image : pictures::Icon(file))
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels),
                                                 image.size, image.size, qsizetype(image.size) * 4,
                                                 QImage::Format_ARGB32_Premultiplied)));
    return icon;
}

} // namespace images

} // namespace pictures
