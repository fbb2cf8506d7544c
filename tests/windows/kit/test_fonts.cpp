// The fonts found for the layout's families, in the case the test's
// session sets up (PATAMOKO_TEST_FONTS): "installed" (Wine knows fonts by
// the names ＭＳ Ｐゴシック and ＭＳ ゴシック), "shipped" (no Japanese font but
// the IPA ones beside the program), "missing" (none at all).
#include "KitTest.h"

#include "Controls.h"
#include "Fonts.h"

#include <cstdlib>

namespace kittest {
namespace {

using win32::ChooseFont;
using win32::FontSource;

std::string Case() {
    const char* c = std::getenv("PATAMOKO_TEST_FONTS");
    return c ? c : "";
}

// The dark pixels of a text drawn black on white in the font.
int Ink(const kit::Font& font, const wchar_t* text) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, 100, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all{0, 0, 100, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, win32::FontAt(font, 1));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 2, 2, text, lstrlenW(text));
    GdiFlush();
    int dark = 0;
    for (int i = 0; i < 100 * 60; ++i)
        dark += (static_cast<const uint32_t*>(bits)[i] & 0xFF) < 128;
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return dark;
}

// Whether the font drawing `text` has a glyph for each of its characters.
bool HasGlyphs(const kit::Font& font, const wchar_t* text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, win32::FontAt(font, 1));
    std::vector<WORD> glyphs(std::size_t(lstrlenW(text)));
    GetGlyphIndicesW(dc, text, int(glyphs.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    for (WORD g : glyphs)
        if (g == 0xFFFF)
            return false;
    return true;
}

TEST(Fonts, TheLayoutsFamiliesAsThisSystemHasThem) {
    const std::string c = Case();
    ASSERT_TRUE(c == "installed" || c == "shipped" || c == "missing")
        << "PATAMOKO_TEST_FONTS names no case: \"" << c << "\"";
    // The choice is made once, at the first font asked for; a box, where it
    // comes, comes then.
    BoxWatcher watcher(c == "missing" ? 10000 : 1500);
    const win32::FontChoice proportional = ChooseFont(L"ＭＳ Ｐゴシック");
    const win32::FontChoice fixed = ChooseFont(L"ＭＳ ゴシック");
    const SeenBox& box = watcher.Seen();
    const kit::Font unit{"ＭＳ ゴシック", -43, kit::TextColour::Navy};
    const kit::Font caption{"ＭＳ Ｐゴシック", -11, kit::TextColour::WindowText};
    if (c == "installed") {
        EXPECT_EQ(proportional.family, L"ＭＳ Ｐゴシック");
        EXPECT_EQ(proportional.source, FontSource::Installed);
        EXPECT_EQ(fixed.family, L"ＭＳ ゴシック");
        EXPECT_EQ(fixed.source, FontSource::Installed);
        EXPECT_FALSE(box.seen);
    } else if (c == "shipped") {
        EXPECT_EQ(proportional.family, L"IPAPGothic");
        EXPECT_EQ(proportional.source, FontSource::Shipped);
        EXPECT_EQ(fixed.family, L"IPAGothic");
        EXPECT_EQ(fixed.source, FontSource::Shipped);
        EXPECT_FALSE(box.seen);
    } else {
        EXPECT_EQ(proportional.source, FontSource::Missing) << win32::Narrow(proportional.family);
        EXPECT_EQ(fixed.source, FontSource::Missing) << win32::Narrow(fixed.family);
        ASSERT_TRUE(box.seen) << "one box says what to install";
        EXPECT_EQ(box.caption, L"win32_kit_tests.exe");
        EXPECT_NE(box.text.find(L"MS PGothic and MS Gothic"), std::wstring::npos)
            << win32::Narrow(box.text);
        EXPECT_NE(box.text.find(L"Japanese Supplemental Fonts"), std::wstring::npos);
        EXPECT_NE(box.text.find(L"ipagp.ttf and ipag.ttf"), std::wstring::npos);
        return;
    }
    // The window's texts have their glyphs, and draw them.
    EXPECT_TRUE(HasGlyphs(unit, L"面手"));
    EXPECT_TRUE(HasGlyphs(caption, L"ﾄﾞｷｭﾒﾝﾄのON/OFF"));
    EXPECT_GT(Ink(unit, L"面"), 150);
}

} // namespace
} // namespace kittest
