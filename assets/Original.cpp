// The pictures' own pixels on Windows: the packed BMP (Packed.h) decoded by
// GDI, whose format it is.
#include "Packed.h"
#include "Pictures.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictures {

// Checks the BMP's headers, lets GDI convert the picture into a 32-bit section, then copies the
// pixels into a vector that the result shares. A failed check throws std::runtime_error with the
// file's name.
Decoded Original(const Prepared& picture) {
    const packed::File* file = packed::FindFile(picture.file);
    BITMAPFILEHEADER head{};
    if (!file || file->size < sizeof head + sizeof(BITMAPINFOHEADER))
        throw std::runtime_error(std::string("The picture ") + picture.file + " is missing");
    std::memcpy(&head, file->bytes, sizeof head);
    if (head.bfType != 0x4D42 || head.bfOffBits >= file->size)
        throw std::runtime_error(std::string("The picture ") + picture.file + " is no BMP");
    // The header and the palette, aligned as GDI reads them.
    std::vector<unsigned char> info(file->bytes + sizeof head, file->bytes + head.bfOffBits);
    const auto* source = reinterpret_cast<const BITMAPINFO*>(info.data());
    const int width = source->bmiHeader.biWidth;
    const int height =
        source->bmiHeader.biHeight < 0 ? -source->bmiHeader.biHeight : source->bmiHeader.biHeight;
    BITMAPINFO target{};
    // The negative height makes the rows run top down, as Decoded wants them, and 32 bits a pixel
    // leave no padding: a 3-pixel row takes exactly 12 bytes.
    target.bmiHeader = {sizeof target.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = GetDC(nullptr);
    const int rows = section ? SetDIBits(dc, section, 0, UINT(height), file->bytes + head.bfOffBits,
                                         source, DIB_RGB_COLORS)
                             : 0;
    ReleaseDC(nullptr, dc);
    auto pixels = std::make_shared<std::vector<uint32_t>>(std::size_t(width) * height);
    if (rows == height) {
        // GDI may batch its drawing, so it must be flushed before the section's memory is read
        // directly.
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        // The top byte carries no alpha in this format, so 0x00123456 becomes 0xFF123456.
        for (std::size_t i = 0; i < pixels->size(); ++i)
            (*pixels)[i] = p[i] | 0xFF000000u; // opaque
    }
    // Deleting the section frees bits too, so the copy has to come first.
    if (section)
        DeleteObject(section);
    if (rows != height)
        throw std::runtime_error(std::string("The picture ") + picture.file + " cannot be read");
    return {width, height, pixels->data(), pixels};
}

} // namespace pictures
