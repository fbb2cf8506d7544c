// The pictures as the Windows build embeds them (tools/pack): the pixels
// prepared for display and the BMPs, deflated into one stream and unpacked
// once, before main. Plain C++ and zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace packed {

// A picture's BMP as assets/ holds it, and the CRC-32 of its prepared
// pixels (little-endian) as the Linux build made them.
struct File {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
    uint32_t pixelsCrc;
};
extern const File Files[];
extern const int FileCount;

// nullptr when there is no such file.
const File* FindFile(std::string_view name);

// Inflates `deflated` into the pixels, then the files; false, with zeros
// left, where it does not fill them exactly.
bool Unpack(const unsigned char* deflated, std::size_t size, uint32_t* pixels,
            std::size_t pixelBytes, unsigned char* files, std::size_t fileBytes);

} // namespace packed
