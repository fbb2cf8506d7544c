// Packs the pictures for the Windows build: the pixels patamoko-prepare
// made for display (the very ones the Linux build shows, so both show the
// same board, goal and banner) and the BMPs themselves, deflated into one
// stream that the Windows program unpacks once when it starts
// (assets/Packed.h). Ready-made they would be 2 MB of the program's file;
// deflated they are a twentieth of that. Each picture's checksum goes along,
// for the Windows build's test of the unpacked pixels.
//
// Usage: patamoko-pack ASSETS_DIR OUT.cpp
#include "Pictures.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "patamoko-pack: %s\n", what.c_str());
    std::exit(1);
}

void AppendPixels(std::vector<unsigned char>& out, const uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<unsigned char>(pixels[i] >> (8 * b))); // little-endian
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Bytes(const std::vector<unsigned char>& data) {
    std::string out;
    char word[8];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(word, sizeof word, "%s%u,", i % 24 ? "" : "\n", data[i]);
        out += word;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        Fail("usage: patamoko-pack ASSETS_DIR OUT.cpp");
    const std::string dir = argv[1];

    std::vector<unsigned char> pixels, files;
    std::ostringstream table, icons, fileTable;
    std::size_t at = 0; // in pixels
    for (int i = 0; i < pictures::PreparedCount; ++i) {
        const pictures::Prepared& p = pictures::PreparedPictures[i];
        const std::size_t n = std::size_t(p.shownWidth) * p.shownHeight;
        AppendPixels(pixels, p.pixels, n);
        const uLong sum = crc32(0, pixels.data() + at * 4, uInt(n * 4));
        table << "    {\"" << p.name << "\", \"" << p.file << "\", " << p.width << ", " << p.height
              << ", " << (p.keyed ? "true" : "false") << ", " << p.drawnWidth << ", "
              << p.drawnHeight << ", " << p.shownWidth << ", " << p.shownHeight << ", Pixels + "
              << at << "},\n";
        const std::vector<unsigned char> bmp = ReadFile(dir + "/" + p.file);
        fileTable << "    {\"" << p.file << "\", pictures::FileBytes + " << files.size() << ", "
                  << bmp.size() << ", " << sum << "u},\n";
        files.insert(files.end(), bmp.begin(), bmp.end());
        at += n;
    }
    for (int i = 0; i < pictures::IconImageCount; ++i) {
        const pictures::IconImage& icon = pictures::IconImages[i];
        const std::size_t n = std::size_t(icon.size) * icon.size;
        AppendPixels(pixels, icon.pixels, n);
        icons << "    {" << icon.size << ", Pixels + " << at << "},\n";
        at += n;
    }

    std::vector<unsigned char> all = pixels;
    all.insert(all.end(), files.begin(), files.end());
    uLongf size = compressBound(uLong(all.size()));
    std::vector<unsigned char> deflated(size);
    if (compress2(deflated.data(), &size, all.data(), uLong(all.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        Fail("cannot deflate the pictures");
    deflated.resize(size);

    std::ostringstream out;
    out << "// Made by patamoko-pack from the pictures patamoko-prepare made and the\n"
           "// BMPs of assets/; do not edit.\n"
           "#include \"Packed.h\"\n#include \"Pictures.h\"\n\n#include <cstdint>\n\n"
           "namespace pictures {\nnamespace {\n\n"
        << "alignas(16) uint32_t Pixels[" << at << "];\n"
        << "unsigned char FileBytes[" << files.size() << "];\n"
        << "const unsigned char Deflated[] = {" << Bytes(deflated) << "\n};\n"
        << "} // namespace\n} // namespace pictures\n\nnamespace packed {\n"
        << "extern const Stream Packing = {pictures::Deflated, sizeof pictures::Deflated, "
           "pictures::Pixels, sizeof pictures::Pixels, pictures::FileBytes, "
           "sizeof pictures::FileBytes};\n"
        << "} // namespace packed\n\nnamespace pictures {\nnamespace {\n"
        << "// Before main: every reader finds the pixels in place.\n"
           "[[maybe_unused]] const bool unpacked = packed::UnpackPixels(packed::Packing);\n"
           "} // namespace\n\n"
        << "extern const Prepared PreparedPictures[] = {\n"
        << table.str() << "};\n"
        << "extern const int PreparedCount = " << pictures::PreparedCount << ";\n\n"
        << "extern const IconImage IconImages[] = {\n"
        << icons.str() << "};\n"
        << "extern const int IconImageCount = " << pictures::IconImageCount << ";\n"
        << "extern const char* const IconName = \"" << pictures::IconName << "\";\n\n"
        << "// The bevels a Qt style drew: no kit of this build draws with one.\n"
           "extern const Bevels PushButtonBevels = {\"\", 0, 0, nullptr, 0, 0, nullptr, 0};\n\n"
        << "} // namespace pictures\n\nnamespace packed {\n\n"
        << "extern const File Files[] = {\n"
        << fileTable.str() << "};\n"
        << "extern const int FileCount = " << pictures::PreparedCount << ";\n\n"
        << "} // namespace packed\n";

    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    const std::string text = out.str();
    if (!f || !f.write(text.data(), std::streamsize(text.size())))
        Fail(std::string("cannot write ") + argv[2]);
    return 0;
}
