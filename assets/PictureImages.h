// The embedded pictures and the icon as Qt's images and icon (Pictures.h),
// for the build's tools and the tests.
#pragma once

#include <QIcon>
#include <QImage>

#include <string_view>

namespace pictures {
struct Prepared;
}

namespace pictures::images {

// The prepared pixels as an image over the embedded data (read-only; a
// change copies them first).
QImage Shown(const Prepared& picture);

// The picture itself as the BMP holds it, decoded, in the format Qt
// decodes it to.
QImage Original(const Prepared& picture);

// The window's and the application's icon, from its embedded images; file
// is its name in assets/.
QIcon Icon(std::string_view file);

} // namespace pictures::images
