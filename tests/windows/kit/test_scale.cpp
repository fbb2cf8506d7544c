// The window at the density of the test's session's screen
// (PATAMOKO_TEST_DPI, and the scale expected where the screen is too small
// for the nearest one, PATAMOKO_TEST_SCALE): the whole-number scale,
// halves up, lowered until it fits; everything enlarged by it.
#include "KitTest.h"

#include "Dpi.h"
#include "Places.h"

#include <cstdlib>

namespace kittest {
namespace {

int FromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}

LONG FontHeightOf(HWND control) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfHeight;
}

using ScaleTest = KitTest;

TEST_F(ScaleTest, TheWholeScaleOfThisScreen) {
    const int dpi = FromEnvironment("PATAMOKO_TEST_DPI");
    ASSERT_GT(dpi, 0) << "PATAMOKO_TEST_DPI is not set";
    HWND w = Form().Hwnd();
    EXPECT_EQ(int(win32::DpiOf(w)), dpi) << "the session's density as Wine reports it";
    // 125 % rounds down, 150 % (a half) up.
    const struct { int dpi, scale; } nearest[] = {{96, 1}, {120, 1}, {144, 2}, {192, 2}};
    int expected = FromEnvironment("PATAMOKO_TEST_SCALE");
    for (const auto& n : nearest)
        if (!expected && n.dpi == dpi)
            expected = n.scale;
    ASSERT_GT(expected, 0) << "no expected scale for " << dpi << " dpi";
    const int s = win32::Scale();
    EXPECT_EQ(s, expected);
    RECT client, outer;
    GetClientRect(w, &client);
    GetWindowRect(w, &outer);
    EXPECT_EQ(client.right, places::ClientWidth * expected);
    EXPECT_EQ(client.bottom, places::ClientHeight * expected);
    EXPECT_EQ(outer.left, places::WindowOrigin.left * expected);
    // Texts at the enlarged pixel height.
    EXPECT_EQ(FontHeightOf(Of(Form().Edit1)), -12 * expected);
    EXPECT_EQ(FontHeightOf(Of(Form().Button1)), -11 * expected);
    // The controls at the enlarged places; the layout's own numbers stay.
    RECT button;
    GetWindowRect(Of(Form().Buttons[0]), &button);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, places::ButtonLeft[0] * expected);
    EXPECT_EQ(button.bottom - button.top, places::ButtonHeight * expected);
    EXPECT_EQ(Form().Buttons[0]->Left(), places::ButtonLeft[0]);
    // A glyph's pixel is a block of the scale's size: its olive frame
    // starts 3 pixels in, centred on the face.
    const Shot glyph = FromScreen(Of(Form().Buttons[3]));
    const int g = 3 * expected;
    EXPECT_EQ(glyph.At(g, g), 0xA7A772u);
    EXPECT_EQ(glyph.At(g + expected - 1, g + expected - 1), 0xA7A772u);
    EXPECT_NE(glyph.At(g - 1, g - 1), 0xA7A772u);
}

TEST_F(ScaleTest, MovedToAScreenOfAnotherDensity) {
    HWND w = Form().Hwnd();
    const int before = win32::Scale();
    const UINT dpiBefore = win32::DpiOf(w);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi);
    const int roomWidth = mi.rcWork.right - mi.rcWork.left;
    const int roomHeight = mi.rcWork.bottom - mi.rcWork.top;
    // Windows suggests where the window goes on the new screen.
    auto moveTo = [&](UINT dpi, POINT at) {
        RECT suggested{at.x, at.y, at.x + 600, at.y + 450};
        SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump(50);
    };
    moveTo(192, {40, 30});
    // Twice where twice fits, with its frame, on this screen.
    const bool twice =
        roomWidth >= 2 * places::ClientWidth + 40 && roomHeight >= 2 * places::ClientHeight + 60;
    const int s = twice ? 2 : 1;
    RECT client, outer;
    GetClientRect(w, &client);
    GetWindowRect(w, &outer);
    EXPECT_EQ(client.right, places::ClientWidth * s);
    EXPECT_EQ(client.bottom, places::ClientHeight * s);
    EXPECT_EQ(outer.left, 40) << "at the place the system suggests";
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(FontHeightOf(Of(Form().Edit1)), -12 * s);
    const Shot glyph = FromScreen(Of(Form().Buttons[3]));
    EXPECT_EQ(glyph.At(3 * s, 3 * s), 0xA7A772u) << "the glyphs enlarged again";
    // And back.
    moveTo(dpiBefore, {50, 60});
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, places::ClientWidth * before);
    EXPECT_EQ(FontHeightOf(Of(Form().Edit1)), -12 * before);
}

} // namespace
} // namespace kittest
