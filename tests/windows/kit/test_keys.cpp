// The keyboard and the mouse on the form: the focus at the first
// activation and after reactivation, Tab and the arrows through the
// keyboard order, the focus rectangle, keys acting on their release on the
// picture buttons only, Space and Enter, clicks and double clicks.
#include "KitTest.h"

#include <algorithm>

namespace kittest {
namespace {

using KeyTest = KitTest;

// Whether any key release of the picture buttons carried a keypad digit
// 1 to 6 (0x61 to 0x66).
bool AnyDigit(const std::vector<std::string>& events) {
    return std::any_of(events.begin(), events.end(), [](const std::string& e) {
        if (e.rfind("keyup ", 0) != 0)
            return false;
        const unsigned code = std::stoul(e.substr(e.rfind(' ') + 1), nullptr, 16);
        return code >= 0x61 && code <= 0x66;
    });
}

TEST_F(KeyTest, FirstActivationFocusesTheFirstTabStop) {
    EXPECT_EQ(GetFocus(), Of(Form().Buttons[0]));
}

TEST_F(KeyTest, TabAndShiftTabGoRoundTheTabStops) {
    TestForm& f = Form();
    const std::vector<HWND> forward = {Of(f.Buttons[1]), Of(f.Buttons[2]), Of(f.Buttons[3]),
                                       Of(f.Buttons[4]), Of(f.Buttons[5]), Of(f.Button1),
                                       Of(f.Buttons[0])};
    for (HWND expected : forward) {
        Tap(VK_TAB);
        EXPECT_EQ(GetFocus(), expected) << "the edit and the memo are no tab stops";
    }
    Key(VK_SHIFT, false);
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        Tap(VK_TAB);
        EXPECT_EQ(GetFocus(), *it);
    }
    Tap(VK_TAB);
    EXPECT_EQ(GetFocus(), Of(f.Buttons[0]));
    Tap(VK_TAB);
    EXPECT_EQ(GetFocus(), Of(f.Button1)) << "back from the first to the last";
    Key(VK_SHIFT, true);
    EXPECT_TRUE(f.Clicks().empty()) << "Tab clicks nothing";
}

TEST_F(KeyTest, ArrowsReachEveryControlThatCanTakeTheFocus) {
    TestForm& f = Form();
    SetFocus(Of(f.Buttons[5]));
    Tap(VK_RIGHT);
    EXPECT_EQ(GetFocus(), Of(f.Edit1)) << "a visible control that is no tab stop";
    SetFocus(Of(f.Buttons[5]));
    Tap(VK_DOWN);
    EXPECT_EQ(GetFocus(), Of(f.Edit1));
    SetFocus(Of(f.Button1));
    Tap(VK_UP);
    EXPECT_EQ(GetFocus(), Of(f.Edit1)) << "the hidden memo is passed over";
    SetFocus(Of(f.Buttons[2]));
    Tap(VK_LEFT);
    EXPECT_EQ(GetFocus(), Of(f.Buttons[1]));
    // Inside the edit the arrows move the caret, not the focus.
    SetFocus(Of(f.Edit1));
    Tap(VK_RIGHT);
    EXPECT_EQ(GetFocus(), Of(f.Edit1));
    EXPECT_TRUE(f.Clicks().empty());
}

// The pixels of a control's window that change when it gets the focus.
std::vector<POINT> FocusMarks(HWND control, HWND other) {
    SetFocus(other);
    Pump(80);
    const Shot without = FromScreen(control);
    SetFocus(control);
    Pump(80);
    const Shot with = FromScreen(control);
    std::vector<POINT> changed;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (with.At(x, y) != without.At(x, y))
                changed.push_back({x, y});
    return changed;
}

TEST_F(KeyTest, TheFocusedButtonShowsTheDottedFocusRectangle) {
    TestForm& f = Form();
    const int s = win32::Scale();
    // A picture button: every other pixel of the rectangle 4 pixels in,
    // however the focus got there (here not by the keyboard).
    HWND button = Of(f.Buttons[3]);
    const std::vector<POINT> marks = FocusMarks(button, Of(f.Buttons[0]));
    RECT r;
    GetClientRect(button, &r);
    InflateRect(&r, -4 * s, -4 * s);
    const long outline = 2 * (r.right - r.left) + 2 * (r.bottom - r.top);
    EXPECT_GE(long(marks.size()), outline / 2 - 4);
    EXPECT_LE(long(marks.size()), outline / 2 + 4);
    for (const POINT& p : marks) {
        const bool onOutline =
            p.x == r.left || p.x == r.right - 1 || p.y == r.top || p.y == r.bottom - 1;
        EXPECT_TRUE(onOutline) << p.x << "," << p.y;
    }
    // The push button too.
    EXPECT_GT(FocusMarks(Of(f.Button1), Of(f.Buttons[0])).size(), 20u);
}

TEST_F(KeyTest, KeypadDigitsActOnReleaseOnThePictureButtonsOnly) {
    TestForm& f = Form();
    // Pressed and held (the keyboard repeats the press): nothing yet.
    Key(VK_NUMPAD6, false);
    Key(VK_NUMPAD6, false);
    Key(VK_NUMPAD6, false);
    EXPECT_TRUE(f.events.empty());
    Key(VK_NUMPAD6, true);
    EXPECT_EQ(f.events, std::vector<std::string>{"keyup BotLeft 66"}) << "once, on the release";
    f.events.clear();
    // On the push button and in the edit no handler hears it.
    SetFocus(Of(f.Button1));
    Tap(VK_NUMPAD2);
    SetFocus(Of(f.Edit1));
    Tap(VK_NUMPAD2);
    EXPECT_TRUE(f.events.empty());
    // The modifiers change nothing.
    SetFocus(Of(f.Buttons[4]));
    Key(VK_CONTROL, false);
    Tap(VK_NUMPAD4);
    EXPECT_EQ(f.events, std::vector<std::string>{"keyup BitBtn5 64"});
    Key(VK_CONTROL, true);
}

TEST_F(KeyTest, WithNumLockOffTheKeypadSendsNoDigits) {
    TestForm& f = Form();
    // What Windows reports for keypad 1 to 6 with NumLock off: End, Down,
    // Page Down, Left, Clear, Right, by the keys' own scan codes.
    const std::pair<WORD, WORD> keys[] = {{VK_END, 0x4F},  {VK_DOWN, 0x50},  {VK_NEXT, 0x51},
                                          {VK_LEFT, 0x4B}, {VK_CLEAR, 0x4C}, {VK_RIGHT, 0x4D}};
    for (const auto& [vk, scan] : keys) {
        SetFocus(Of(f.Buttons[2]));
        Tap(vk, scan);
    }
    EXPECT_FALSE(AnyDigit(f.events));
    EXPECT_EQ(f.events.size(), 6u) << "each release still reaches a picture button";
    // Keypad 2, 4 and 6 moved the focus as the arrow keys do.
    SetFocus(Of(f.Buttons[2]));
    Tap(VK_DOWN, 0x50);
    EXPECT_EQ(GetFocus(), Of(f.Buttons[3]));
}

TEST_F(KeyTest, SpaceClicksOnReleaseEnterOnPress) {
    TestForm& f = Form();
    SetFocus(Of(f.Buttons[3]));
    Key(VK_SPACE, false);
    EXPECT_TRUE(f.events.empty());
    Key(VK_SPACE, true);
    EXPECT_EQ(f.events, (std::vector<std::string>{"keyup BitBtn3 20", "click BitBtn3"}))
        << "the release is heard first, then the button clicks";
    f.events.clear();
    Key(VK_RETURN, false);
    EXPECT_EQ(f.events, std::vector<std::string>{"click BitBtn3"});
    Key(VK_RETURN, true);
    f.events.clear();
    // With Shift or Ctrl, Enter is no click.
    Key(VK_SHIFT, false);
    Tap(VK_RETURN);
    Key(VK_SHIFT, true);
    for (const std::string& e : f.events)
        EXPECT_EQ(e.rfind("click", 0), std::string::npos) << e;
    // The push button alike.
    f.events.clear();
    SetFocus(Of(f.Button1));
    Tap(VK_SPACE);
    Tap(VK_RETURN);
    EXPECT_EQ(f.events, (std::vector<std::string>{"click Button1", "click Button1"}));
}

TEST_F(KeyTest, APressFocusesTheButtonBeforeItsClick) {
    TestForm& f = Form();
    HWND target = Of(f.Buttons[4]);
    HWND focusAtClick = nullptr;
    f.Buttons[4]->OnClick = [&](TObject*) {
        focusAtClick = GetFocus();
        f.events.push_back("click");
    };
    Click(target);
    EXPECT_EQ(focusAtClick, target);
    EXPECT_EQ(GetFocus(), target);
    // A quick second click is a click of its own.
    f.events.clear();
    MouseButton(false);
    MouseButton(true);
    MouseButton(false);
    MouseButton(true);
    EXPECT_EQ(f.events.size(), 2u);
    // After a click on the push button the focus stays there.
    Click(Of(f.Button1));
    EXPECT_EQ(GetFocus(), Of(f.Button1));
}

TEST_F(KeyTest, ReactivatedTheFocusReturnsWhereItWas) {
    TestForm& f = Form();
    SetFocus(Of(f.Buttons[2]));
    Pump();
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(PumpUntil([other] { return GetActiveWindow() == other; }));
    EXPECT_NE(GetFocus(), Of(f.Buttons[2]));
    SetForegroundWindow(f.Hwnd());
    ASSERT_TRUE(PumpUntil([&f] { return GetActiveWindow() == f.Hwnd(); }));
    PumpUntil([&f] { return GetFocus() == Of(f.Buttons[2]); }, 2000);
    TControl::Native* focused = win32::ControlOf(GetFocus());
    EXPECT_EQ(GetFocus(), Of(f.Buttons[2]))
        << (focused ? focused->name : "no control") << " form " << (GetFocus() == f.Hwnd())
        << " class " << win32::Narrow(ClassOf(GetFocus())) << " last " << f.native().lastFocus;
    DestroyWindow(other);
}

} // namespace
} // namespace kittest
