// The notices and the exception box: the system's message box, owned by
// the main form and modal for it, closed by Enter, the focus back where it
// was; an escaping exception shown under the application's title and the
// program going on.
#include "KitTest.h"

#include <stdexcept>

namespace kittest {
namespace {

using BoxTest = KitTest;

TEST_F(BoxTest, ANoticeIsTheSystemsModalBoxOwnedByTheForm) {
    TestForm& f = Form();
    int result = 0;
    bool enabledDuring = true;
    f.Buttons[4]->OnClick = [&](TObject*) {
        result = Application->MessageBox("クリアー", "メッセージ");
        enabledDuring = IsWindowEnabled(f.Hwnd());
    };
    SetFocus(Of(f.Buttons[4]));
    BoxWatcher watcher;
    Tap(VK_RETURN);
    const SeenBox& box = watcher.Seen();
    ASSERT_TRUE(box.seen) << "no message box";
    EXPECT_EQ(box.windowClass, L"#32770");
    EXPECT_EQ(box.caption, L"メッセージ");
    EXPECT_EQ(box.text, L"クリアー");
    EXPECT_EQ(box.owner, f.Hwnd());
    EXPECT_FALSE(box.ownerEnabled) << "the form takes no input while the box is open";
    EXPECT_FALSE(box.icon);
    EXPECT_TRUE(box.active);
    EXPECT_TRUE(box.closedByKey) << "Enter closes it";
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(enabledDuring) << "enabled again when the box returns";
    ASSERT_TRUE(PumpUntil([&f] { return GetForegroundWindow() == f.Hwnd(); }));
    Pump(50);
    EXPECT_EQ(GetFocus(), Of(f.Buttons[4])) << "the focus back where it was";
}

TEST_F(BoxTest, ANoticeKeepsItsLineBreaks) {
    TestForm& f = Form();
    f.Buttons[0]->OnClick = [](TObject*) {
        Application->MessageBox("サンプルはいかがでしたか？\n実際の『ぱたもこ』は数倍難解です。",
                                "メッセージ");
    };
    BoxWatcher watcher;
    Tap(VK_RETURN);
    const SeenBox& box = watcher.Seen();
    ASSERT_TRUE(box.seen);
    EXPECT_NE(box.text.find(L"か？\n実際"), std::wstring::npos) << "the text as given";
}

TEST_F(BoxTest, AnEscapedExceptionIsShownAndTheProgramGoesOn) {
    TestForm& f = Form();
    f.Buttons[1]->OnClick = [](TObject*) { throw std::runtime_error("Access violation"); };
    SetFocus(Of(f.Buttons[1]));
    {
        BoxWatcher watcher;
        Tap(VK_RETURN);
        const SeenBox& box = watcher.Seen();
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.windowClass, L"#32770");
        EXPECT_EQ(box.caption, L"ぱたもこ　テスト") << "the application's title";
        EXPECT_EQ(box.text, L"Access violation.");
        EXPECT_TRUE(box.icon) << "the error icon";
        EXPECT_EQ(box.owner, f.Hwnd());
    }
    // The message's last character decides the full stop.
    for (const auto& [message, shown] :
         {std::pair{"終わり。", L"終わり。."}, {"done.", L"done."}, {"", L""}, {"a-", L"a-"}}) {
        BoxWatcher watcher;
        Application->ShowException(kit::Text(message));
        EXPECT_EQ(watcher.Seen().text, shown) << message;
    }
    // The buttons still work.
    f.events.clear();
    f.Buttons[1]->OnClick = [&f](TObject*) { f.events.push_back("again"); };
    Tap(VK_RETURN);
    EXPECT_EQ(f.Clicks(), std::vector<std::string>{"again"});
}

} // namespace
} // namespace kittest
