// The pictures as the Windows build embeds them (tools/pack): the pixels
// prepared for display and the BMPs, deflated into one stream. The pixels
// are unpacked once, before main; the BMPs when first asked for. Plain C++
// and zlib.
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

// The stream and where it unpacks to: the pixels, then the files.
struct Stream {
    const unsigned char* deflated;
    std::size_t size;
    uint32_t* pixels;
    std::size_t pixelBytes;
    unsigned char* files;
    std::size_t fileBytes;
};
extern const Stream Packing;

// Inflates the pixels; false, with zeros left, where the stream does not
// fill them.
bool UnpackPixels(const Stream& stream);

// nullptr when there is no such file; the files are inflated at the first
// call.
const File* FindFile(std::string_view name);

} // namespace packed
