#include "Pictures.h"

#include "PictureImages.h"

#include <QPixmap>
#include <QString>

#include <stdexcept>
#include <string>

namespace pictures {

const Prepared* Find(std::string_view name) {
    for (int i = 0; i < PreparedCount; ++i)
        if (name == PreparedPictures[i].name)
            return &PreparedPictures[i];
    return nullptr;
}

Decoded Original(const Prepared& picture) {
    auto image = std::make_shared<const QImage>(
        images::Original(picture).convertToFormat(QImage::Format_RGB32));
    return {image->width(), image->height(), reinterpret_cast<const uint32_t*>(image->constBits()),
            image};
}

std::span<const IconImage> Icon(std::string_view file) {
    if (file != IconName)
        throw std::runtime_error("The icon " + std::string(file) + " is missing");
    return {IconImages, size_t(IconImageCount)};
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
    for (const IconImage& image : pictures::Icon(file))
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels),
                                                 image.size, image.size, qsizetype(image.size) * 4,
                                                 QImage::Format_ARGB32_Premultiplied)));
    return icon;
}

} // namespace images

} // namespace pictures
