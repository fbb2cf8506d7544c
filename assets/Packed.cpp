#include "Packed.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace packed {

namespace {

// Inflates the stream's start into `first`, then, if given, what follows
// into `second`; whether each was filled exactly.
bool Inflate(const Stream& s, unsigned char* first, std::size_t firstBytes, unsigned char* second,
             std::size_t secondBytes) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(s.deflated);
    z.avail_in = uInt(s.size);
    z.next_out = first;
    z.avail_out = uInt(firstBytes);
    int status = inflate(&z, Z_SYNC_FLUSH);
    bool whole = z.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
    if (whole && second) {
        z.next_out = second;
        z.avail_out = uInt(secondBytes);
        status = inflate(&z, Z_FINISH);
        whole = status == Z_STREAM_END && z.avail_out == 0;
    }
    inflateEnd(&z);
    return whole;
}

} // namespace

bool UnpackPixels(const Stream& s) {
    const bool whole =
        Inflate(s, reinterpret_cast<unsigned char*>(s.pixels), s.pixelBytes, nullptr, 0);
    if (!whole)
        std::memset(s.pixels, 0, s.pixelBytes);
    return whole;
}

const File* FindFile(std::string_view name) {
    // The pixels again into a scratch buffer (the shown ones stay as they
    // are), then the files.
    static const bool files = [] {
        std::vector<unsigned char> scratch(Packing.pixelBytes);
        const bool whole =
            Inflate(Packing, scratch.data(), scratch.size(), Packing.files, Packing.fileBytes);
        if (!whole)
            std::memset(Packing.files, 0, Packing.fileBytes);
        return whole;
    }();
    if (!files)
        return nullptr;
    for (int i = 0; i < FileCount; ++i)
        if (name == Files[i].name)
            return &Files[i];
    return nullptr;
}

} // namespace packed
