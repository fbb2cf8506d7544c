// The form: its border, place and size; what it paints, in which order and
// where; the pictures' rules (see-through, stretched, copied).
#include "KitTest.h"

#include "Places.h"

#include <stdexcept>
#include <thread>

namespace kittest {
namespace {

using FormTest = KitTest;

TEST_F(FormTest, FixedBorderAtItsPlace) {
    HWND w = Form().Hwnd();
    const int s = win32::Scale();
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "a sizing frame";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX) << "a maximise button";
    RECT client, outer;
    GetClientRect(w, &client);
    GetWindowRect(w, &outer);
    EXPECT_EQ(client.right, places::ClientWidth * s);
    EXPECT_EQ(client.bottom, places::ClientHeight * s);
    EXPECT_EQ(outer.left, places::WindowOrigin.left * s);
    EXPECT_EQ(outer.top, places::WindowOrigin.top * s);
    // Maximise is refused, also when the system menu's command asks for it.
    SendMessageW(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    EXPECT_FALSE(IsZoomed(w));
    RECT after;
    GetWindowRect(w, &after);
    EXPECT_TRUE(EqualRect(&outer, &after));
}

TEST_F(FormTest, PlacedInsideTheWorkAreaWhereItsPlaceIsOff) {
    // Far off every screen: the nearest place that keeps it inside.
    Form().SetOrigin({100000, -500});
    RECT outer;
    GetWindowRect(Form().Hwnd(), &outer);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(Form().Hwnd(), MONITOR_DEFAULTTONEAREST), &mi);
    EXPECT_EQ(outer.right, mi.rcWork.right);
    EXPECT_EQ(outer.top, mi.rcWork.top);
}

TEST_F(FormTest, PicturesInCreationOrder) {
    const int s = win32::Scale();
    const Shot shot = Printed(Form().Hwnd());
    Keep(shot, "form-printed");
    ASSERT_EQ(shot.width, places::ClientWidth * s);
    ASSERT_EQ(shot.height, places::ClientHeight * s);
    // The background pixel for pixel, each an s x s block of the screen.
    for (const auto& [x, y] : {std::pair{0, 0}, {579, 408}, {300, 200}, {10, 300}})
        for (int d = 0; d < s; ++d)
            EXPECT_EQ(shot.At(x * s + d, y * s + s - 1 - d), BackgroundPixel(x, y) & 0xFFFFFFu)
                << x << "," << y;
    // The ring over it, see-through inside.
    const int rx = places::BoardLeft[0], ry = places::BoardTop[0];
    EXPECT_EQ(shot.At(rx * s, ry * s), RingColour & 0xFFFFFFu);
    EXPECT_EQ(shot.At((rx + 32) * s, (ry + 32) * s), BackgroundPixel(rx + 32, ry + 32) & 0xFFFFFFu);
    // The screen shows what the form paints.
    const Shot screen = FromScreen(Form().Hwnd());
    EXPECT_EQ(screen.At(rx * s, ry * s), RingColour & 0xFFFFFFu);
    EXPECT_EQ(screen.At(300 * s, 200 * s), BackgroundPixel(300, 200) & 0xFFFFFFu);
}

TEST_F(FormTest, MovedAndHiddenPicturesRepaintWhereTheyWere) {
    const int s = win32::Scale();
    const int rx = places::BoardLeft[0], ry = places::BoardTop[0];
    Form().Ring->SetLeft(rx + 100);
    EXPECT_EQ(Form().Ring->Width(), 64) << "moving keeps the size";
    Pump(100);
    Shot shot = FromScreen(Form().Hwnd());
    EXPECT_EQ(shot.At(rx * s, ry * s), BackgroundPixel(rx, ry) & 0xFFFFFFu) << "the old place";
    EXPECT_EQ(shot.At((rx + 100) * s, ry * s), RingColour & 0xFFFFFFu) << "the new place";
    Form().Ring->SetVisible(false);
    Pump(100);
    shot = FromScreen(Form().Hwnd());
    EXPECT_EQ(shot.At((rx + 100) * s, ry * s), BackgroundPixel(rx + 100, ry) & 0xFFFFFFu);
}

TEST_F(FormTest, WindowedControlsLieAbovePicturesAndLaterAboveEarlier) {
    const int s = win32::Scale();
    // A picture moved under a button is hidden by it.
    Form().Ring->SetBounds(places::ButtonLeft[0], places::ButtonTop[1], 64, 64);
    HWND button = Of(Form().Buttons[0]);
    Pump(100);
    POINT at{(places::ButtonLeft[0] + 1) * s, (places::ButtonTop[1] + 1) * s};
    ClientToScreen(Form().Hwnd(), &at);
    EXPECT_EQ(WindowFromPoint(at), button);
    const Shot shot = FromScreen(Form().Hwnd());
    EXPECT_NE(shot.At((places::ButtonLeft[0] + 1) * s, (places::ButtonTop[1] + 1) * s),
              RingColour & 0xFFFFFFu);
    // The memo, made after the buttons, covers them when shown.
    Form().Memo1->SetBounds(2, 2, 577, 350);
    Form().Memo1->SetVisible(true);
    Pump(100);
    EXPECT_EQ(WindowFromPoint(CentreOf(button)), Of(Form().Memo1));
}

TEST_F(FormTest, LabelsAlignedInTheirBoxes) {
    const int s = win32::Scale();
    const Shot shot = Printed(Form().Hwnd());
    // The navy ink of a box: blue well above red and green.
    auto ink = [&](int left, int top, int right, int bottom) {
        RECT r{right * s, bottom * s, left * s, top * s};
        for (int y = top * s; y < bottom * s; ++y)
            for (int x = left * s; x < right * s; ++x) {
                const uint32_t p = shot.At(x, y);
                const int red = p >> 16 & 0xFF, green = p >> 8 & 0xFF, blue = p & 0xFF;
                if (blue > 100 && red < 40 && green < 40) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
            }
        return r;
    };
    // "18", right and bottom aligned in (120, 362)-(233, 407): its ink ends
    // near the box's right edge and sits on the text cell's baseline near
    // the bottom, in glyphs some 30 pixels high.
    const RECT stage = ink(120, 362, 233, 407);
    ASSERT_LT(stage.left, stage.right) << "no ink in the stage label";
    EXPECT_GE(stage.right, (233 - 6) * s);
    EXPECT_GE(stage.bottom, (407 - 10) * s);
    EXPECT_LE(stage.bottom, 407 * s);
    EXPECT_GT(stage.bottom - stage.top, 25 * s);
    EXPECT_GT(stage.left, 150 * s) << "flush right: two digits take far less than the box";
    // "面", left and top at its place, and its box is its text cell.
    EXPECT_EQ(Form().Unit->Height(), 43);
    EXPECT_GE(Form().Unit->Width(), 40);
    EXPECT_LE(Form().Unit->Width(), 45);
    const RECT unit = ink(232, 359, 232 + 45, 359 + 43);
    ASSERT_LT(unit.left, unit.right) << "no ink in the unit label";
    EXPECT_LE(unit.left, (232 + 6) * s);
    EXPECT_LE(unit.top, (359 + 10) * s);
    // A new caption repaints the label.
    Form().Stage->SetCaption("7");
    EXPECT_EQ(Form().Stage->Caption(), "7");
    Pump(100);
    const Shot after = FromScreen(Form().Hwnd());
    int changed = 0;
    for (int y = 362 * s; y < 407 * s; ++y)
        for (int x = 120 * s; x < 233 * s; ++x)
            changed += after.At(x, y) != shot.At(x, y);
    EXPECT_GT(changed, 50 * s * s);
}

TEST_F(FormTest, CanvasCopiesAPictureIntoACellsOwnBitmap) {
    const int s = win32::Scale();
    TestForm& f = Form();
    auto* cell = new TImage(f);
    cell->SetBounds(300, 100, 36, 36);
    cell->SetStretch(true);
    cell->SetTransparent(true);
    // No picture yet: the canvas is a new bitmap of the control's size.
    TCanvas& canvas = cell->Canvas();
    EXPECT_EQ(canvas.ClipRect(), (kit::Rect{0, 0, 36, 36}));
    // The ring is 64 x 64: copied into 36 x 36, scaled, then see-through by
    // its bottom-left pixel's colour (the ring's red) where that is left.
    canvas.CopyRect(canvas.ClipRect(), Form().Ring->Canvas(), {0, 0, 64, 64});
    Pump(100);
    Shot shot = FromScreen(f.Hwnd());
    EXPECT_EQ(shot.At(300 * s, 100 * s), BackgroundPixel(300, 100) & 0xFFFFFFu)
        << "the key colour left out";
    // A whole picture onto a cell of its own size shares it.
    auto* same = new TImage(f);
    same->SetBounds(200, 250, 64, 64);
    same->SetTransparent(true);
    same->Canvas().CopyRect({0, 0, 64, 64}, Form().Ring->Canvas(), {0, 0, 64, 64});
    Pump(100);
    shot = FromScreen(f.Hwnd());
    EXPECT_EQ(shot.At(200 * s, 250 * s), RingColour & 0xFFFFFFu);
    EXPECT_EQ(shot.At(232 * s, 282 * s), BackgroundPixel(232, 282) & 0xFFFFFFu);
}

TEST(FormCreate, AnEscapingExceptionIsShownAndTheFormIsStillMade) {
    // The exception box comes while the form is being made: closed from
    // another thread as soon as it is there.
    std::wstring caption, text;
    std::thread closer([&caption, &text, thread = GetCurrentThreadId()] {
        for (int i = 0; i < 500; ++i) {
            HWND box = nullptr;
            EnumThreadWindows(
                thread,
                [](HWND w, LPARAM found) -> BOOL {
                    if (ClassOf(w) == L"#32770" && IsWindowVisible(w)) {
                        *reinterpret_cast<HWND*>(found) = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (box) {
                caption = TextOf(box);
                for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                    if (ClassOf(c) == L"Static" && !TextOf(c).empty())
                        text = TextOf(c);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
    auto* form = new TForm;
    form->OnCreate = [](TObject*) { throw std::runtime_error("作れません"); };
    form->DoCreate();
    closer.join();
    EXPECT_EQ(caption, L"ぱたもこ　テスト") << "the application's title";
    EXPECT_EQ(text, L"作れません.");
    EXPECT_TRUE(IsWindow(form->native().hwnd));
    delete form;
}

} // namespace
} // namespace kittest
