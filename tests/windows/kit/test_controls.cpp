// The controls the system provides: hints as tooltips, the read-only edit,
// the memo with its word wrap and scroll bar, shown and hidden.
#include "KitTest.h"

#include "Places.h"

#include <commctrl.h>

namespace kittest {
namespace {

using ControlTest = KitTest;

// The tooltip of the form and the text it shows, once it shows.
std::wstring ShownHint(HWND form, int timeoutMs) {
    HWND tip = nullptr;
    std::wstring text;
    PumpUntil(
        [&] {
            tip = nullptr;
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND w, LPARAM found) -> BOOL {
                    if (ClassOf(w) == TOOLTIPS_CLASSW && IsWindowVisible(w))
                        *reinterpret_cast<HWND*>(found) = w;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&tip));
            return tip != nullptr;
        },
        timeoutMs);
    if (!tip)
        return {};
    EXPECT_EQ(GetWindow(tip, GW_OWNER), form);
    wchar_t buffer[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = buffer;
    if (SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
        text = buffer;
    return text;
}

TEST_F(ControlTest, HintsShowOverTheControlsThatHaveOne) {
    TestForm& f = Form();
    const int s = win32::Scale();
    POINT goal{(places::GoalGrid.left + 100) * s, (places::GoalGrid.top + 100) * s};
    ClientToScreen(f.Hwnd(), &goal);
    MouseTo({goal.x - 3, goal.y});
    MouseTo(goal);
    EXPECT_EQ(ShownHint(f.Hwnd(), 5000), L"左の図形を，この図形と同じにして下さい。");
    // Over the background, which has none, it goes.
    POINT plain{200 * s, 200 * s};
    ClientToScreen(f.Hwnd(), &plain);
    MouseTo(plain);
    MouseTo({plain.x + 2, plain.y});
    Pump(1500);
    EXPECT_EQ(ShownHint(f.Hwnd(), 100), L"");
    // A hidden control shows no hint.
    f.Goal->SetVisible(false);
    MouseTo(goal);
    MouseTo({goal.x + 2, goal.y});
    Pump(1500);
    EXPECT_EQ(ShownHint(f.Hwnd(), 100), L"");
}

TEST_F(ControlTest, TheEditIsReadOnlyAndSelectable) {
    TestForm& f = Form();
    HWND edit = Of(f.Edit1);
    EXPECT_EQ(ClassOf(edit), L"Edit");
    EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
    // It keeps an edit's own colour, not the grey of a read-only one: most
    // of it is that colour.
    const Shot shot = FromScreen(edit);
    const uint32_t window = Rgb(GetSysColor(COLOR_WINDOW));
    int plain = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            plain += shot.At(x, y) == window;
    EXPECT_GT(plain, shot.width * shot.height / 2);
    Click(edit);
    EXPECT_EQ(GetFocus(), edit) << "a click gives it the focus";
    Tap('X');
    Tap(VK_BACK);
    EXPECT_EQ(TextOf(edit), L"https://www.patamoko.example/");
    // Shift+End selects to the end: its text can be taken.
    Tap(VK_HOME);
    Key(VK_SHIFT, false);
    Tap(VK_END);
    Key(VK_SHIFT, true);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, DWORD(TextOf(edit).size()));
}

TEST_F(ControlTest, TheMemoShowsAndHidesAtItsPlace) {
    TestForm& f = Form();
    const int s = win32::Scale();
    HWND memo = Of(f.Memo1);
    EXPECT_FALSE(IsWindowVisible(memo));
    for (int round = 0; round < 2; ++round) {
        // As the documentation button does it.
        f.Memo1->SetLeft(2);
        f.Memo1->SetTop(2);
        f.Memo1->SetHeight(350);
        f.Memo1->SetVisible(true);
        Pump(50);
        ASSERT_TRUE(IsWindowVisible(memo));
        RECT r;
        GetWindowRect(memo, &r);
        MapWindowPoints(nullptr, f.Hwnd(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 2 * s);
        EXPECT_EQ(r.top, 2 * s);
        EXPECT_EQ(r.right, 579 * s);
        EXPECT_EQ(r.bottom, 352 * s);
        // A vertical scroll bar, the lines wrapped at its width.
        SCROLLBARINFO bar{};
        bar.cbSize = sizeof bar;
        ASSERT_TRUE(GetScrollBarInfo(memo, OBJID_VSCROLL, &bar));
        EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
        EXPECT_FALSE(GetWindowLongPtrW(memo, GWL_STYLE) & WS_HSCROLL);
        EXPECT_GT(SendMessageW(memo, EM_GETLINECOUNT, 0, 0), 36);
        EXPECT_TRUE(GetWindowLongPtrW(memo, GWL_STYLE) & ES_READONLY);
        // It covers the picture buttons.
        EXPECT_EQ(WindowFromPoint(CentreOf(Of(f.Buttons[3]))), memo);
        f.Memo1->SetVisible(false);
        Pump(50);
        EXPECT_FALSE(IsWindowVisible(memo));
        EXPECT_EQ(WindowFromPoint(CentreOf(Of(f.Buttons[3]))), Of(f.Buttons[3]));
    }
    EXPECT_EQ(f.Memo1->Top(), 2);
    EXPECT_EQ(f.Memo1->Height(), 350);
}

TEST_F(ControlTest, AHiddenFocusedControlPassesTheFocusOn) {
    TestForm& f = Form();
    f.Memo1->SetBounds(2, 2, 577, 350);
    f.Memo1->SetVisible(true);
    SetFocus(Of(f.Memo1));
    f.Memo1->SetVisible(false);
    EXPECT_NE(GetFocus(), Of(f.Memo1));
    EXPECT_NE(GetFocus(), nullptr);
}

} // namespace
} // namespace kittest
