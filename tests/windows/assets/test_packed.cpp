// The pictures as the Windows program unpacks them: the Linux build's
// prepared pixels, every one (their checksums made there), and the BMPs
// decoded by GDI, which agree with them wherever a pixel is drawn.
#include "Packed.h"
#include "Pictures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

TEST(Packed, ThePixelsAreTheLinuxBuilds) {
    ASSERT_EQ(packed::FileCount, pictures::PreparedCount);
    for (int i = 0; i < pictures::PreparedCount; ++i) {
        const pictures::Prepared& p = pictures::PreparedPictures[i];
        const packed::File* file = packed::FindFile(p.file);
        ASSERT_NE(file, nullptr) << p.file;
        const auto bytes = uInt(std::size_t(p.shownWidth) * p.shownHeight * 4);
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(p.pixels), bytes), file->pixelsCrc)
            << p.name;
    }
    EXPECT_EQ(packed::FindFile("none.bmp"), nullptr);
}

TEST(Packed, TheBmpsDecodedAgreeWithThePreparedPixels) {
    for (int i = 0; i < pictures::PreparedCount; ++i) {
        const pictures::Prepared& p = pictures::PreparedPictures[i];
        const pictures::Decoded own = pictures::Original(p);
        ASSERT_EQ(own.width, p.width) << p.name;
        ASSERT_EQ(own.height, p.height) << p.name;
        // Shown at its own size: every pixel drawn is the file's own.
        if (p.shownWidth != p.width || p.shownHeight != p.height)
            continue;
        int drawn = 0, astray = 0;
        for (int k = 0; k < p.width * p.height; ++k) {
            const uint32_t shown = p.pixels[k];
            if ((shown >> 24) != 0xFF)
                continue; // see-through where the key colour was
            ++drawn;
            astray += shown != own.pixels[k];
        }
        EXPECT_GT(drawn, 0) << p.name;
        EXPECT_EQ(astray, 0) << p.name;
    }
}

TEST(Packed, TheIconsImages) {
    const auto icon = pictures::Icon(pictures::IconName);
    ASSERT_EQ(icon.size(), 2u);
    EXPECT_EQ(icon[0].size, 32);
    EXPECT_EQ(icon[1].size, 16);
    int black = 0;
    for (int k = 0; k < 32 * 32; ++k)
        black += icon[0].pixels[k] == 0xFF000000u;
    EXPECT_GT(black, 100) << "the figure's black lines";
}

} // namespace
