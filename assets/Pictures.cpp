/*
 * Looks pictures up by a linear search of the prepared table, and hands out the icon's images as a
 * view of the embedded array, without copying.
 */
#include "Pictures.h"

#include <stdexcept>
#include <string>

namespace pictures {

const Prepared* Find(std::string_view name) {
    for (int i = 0; i < PreparedCount; ++i)
        if (name == PreparedPictures[i].name)
            return &PreparedPictures[i];
    return nullptr;
}

std::span<const IconImage> Icon(std::string_view file) {
    if (file != IconName)
        throw std::runtime_error("The icon " + std::string(file) + " is missing");
    return {IconImages, size_t(IconImageCount)};
}

} // namespace pictures
