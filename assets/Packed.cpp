#include "Packed.h"

#include <zlib.h>

#include <cstring>

namespace packed {

const File* FindFile(std::string_view name) {
    for (int i = 0; i < FileCount; ++i)
        if (name == Files[i].name)
            return &Files[i];
    return nullptr;
}

bool Unpack(const unsigned char* deflated, std::size_t size, uint32_t* pixels,
            std::size_t pixelBytes, unsigned char* files, std::size_t fileBytes) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(deflated);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(pixels);
    z.avail_out = uInt(pixelBytes);
    int status = inflate(&z, Z_SYNC_FLUSH);
    const bool pixelsFull = z.avail_out == 0;
    if (pixelsFull && status == Z_OK) {
        z.next_out = files;
        z.avail_out = uInt(fileBytes);
        status = inflate(&z, Z_FINISH);
    }
    const bool whole = pixelsFull && status == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) {
        std::memset(pixels, 0, pixelBytes);
        std::memset(files, 0, fileBytes);
    }
    return whole;
}

} // namespace packed
