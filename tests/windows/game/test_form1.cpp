// TForm1 as the game builds it, on the Win32 kit, driven through the
// system's input queue: what a screen reader hears of it through MSAA (the
// names the Linux build gives, the board and the state in words), the
// keypad playing stage 1 to its system notice, Tab through the real
// keyboard order, and the documentation button.
#include "KitTest.h"
#include "Msaa.h"

#include "Puzzle.h"
#include "Unit1.h"

#include <oleacc.h>

namespace kittest {
namespace {

std::wstring NameOf(IAccessible* a, LONG id) {
    BSTR b = nullptr;
    return a->get_accName(Id(id), &b) == S_OK ? Take(b) : L"";
}

std::wstring DescriptionOf(IAccessible* a, LONG id) {
    BSTR b = nullptr;
    return a->get_accDescription(Id(id), &b) == S_OK ? Take(b) : L"";
}

IAccessible* ObjectOf(HWND hwnd) {
    IAccessible* a = nullptr;
    AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void**>(&a));
    return a;
}

HWND Hwnd(const TControl* c) {
    return c->native().Window();
}

const std::wstring EmptyRows =
    L"1段目 ・・・・・、2段目 ・・・・・、3段目 ・・・・・、4段目 ・・・・・、";

class Form1Test : public testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(Form1);
        HWND w = Form1->native().hwnd;
        ShowWindow(w, SW_SHOWNORMAL);
        SetForegroundWindow(w);
        ASSERT_TRUE(PumpUntil([w] { return GetActiveWindow() == w && GetFocus() != nullptr; }));
        Pump(100);
    }
    void TearDown() override {
        Application->DestroyForms();
        Form1 = nullptr;
        Pump(20);
    }
};

TEST_F(Form1Test, TheTreeAScreenReaderReads) {
    IAccessible* form = ObjectOf(Form1->native().hwnd);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(NameOf(form, CHILDID_SELF), L"ぱたもこ　サンプルバージョン");
    EXPECT_NE(DescriptionOf(form, CHILDID_SELF).find(L"テンキーの4と6で回し"), std::wstring::npos);
    // The controls and the named pictures in creation order, by the
    // names the Linux build gives them; the background, the banner, the
    // cells and the piece pictures are left out.
    const struct {
        const wchar_t* name;
        LONG role;
    } rows[] = {
        {L"盤面", ROLE_SYSTEM_GRAPHIC},
        {L"目標の図形", ROLE_SYSTEM_GRAPHIC},
        {L"1", ROLE_SYSTEM_STATICTEXT},
        {L"面", ROLE_SYSTEM_STATICTEXT},
        {L"0/1", ROLE_SYSTEM_STATICTEXT},
        {L"手", ROLE_SYSTEM_STATICTEXT},
        {L"枠", ROLE_SYSTEM_GRAPHIC},
        {L"枠を左へ（テンキー1）", ROLE_SYSTEM_PUSHBUTTON},
        {L"枠を右へ（テンキー3）", ROLE_SYSTEM_PUSHBUTTON},
        {L"枠を下へ（テンキー2）", ROLE_SYSTEM_PUSHBUTTON},
        {L"枠を上へ（テンキー5）", ROLE_SYSTEM_PUSHBUTTON},
        {L"右回し（テンキー6）", ROLE_SYSTEM_PUSHBUTTON},
        {L"左回し（テンキー4）", ROLE_SYSTEM_PUSHBUTTON},
        {L"サポートのホームページ", ROLE_SYSTEM_TEXT},
        {L"ドキュメント", ROLE_SYSTEM_TEXT},
        {L"ドキュメントの表示切り替え", ROLE_SYSTEM_PUSHBUTTON},
    };
    LONG count = 0;
    ASSERT_EQ(form->get_accChildCount(&count), S_OK);
    ASSERT_EQ(count, LONG(std::size(rows)));
    for (LONG i = 1; i <= count; ++i) {
        EXPECT_EQ(NameOf(form, i), rows[i - 1].name) << i;
        VARIANT role;
        VariantInit(&role);
        form->get_accRole(Id(i), &role);
        EXPECT_EQ(role.lVal, rows[i - 1].role) << i;
    }
    // The board, the goal, the frame and the counters in words.
    EXPECT_EQ(DescriptionOf(form, 1), EmptyRows + L"5段目 ●・・・・");
    EXPECT_EQ(DescriptionOf(form, 2), EmptyRows + L"5段目 ・・●・・");
    EXPECT_EQ(DescriptionOf(form, 3), L"第1面");
    EXPECT_EQ(DescriptionOf(form, 5), L"0手目、規定は1手");
    EXPECT_EQ(DescriptionOf(form, 7), L"左上");
    EXPECT_EQ(DescriptionOf(form, 16), L"説明文を盤面の上に表示します。もう一度押すと消えます。");
    // The focused button, the first picture button, says the state.
    IAccessible* button = ObjectOf(GetFocus());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(NameOf(button, CHILDID_SELF), L"枠を左へ（テンキー1）");
    EXPECT_EQ(DescriptionOf(button, CHILDID_SELF), L"第1面。0手目、規定は1手。枠は左上。");
    button->Release();
    form->Release();
}

TEST_F(Form1Test, TheKeypadClearsStageOneWithTheSystemsNotice) {
    EXPECT_EQ(GetFocus(), Hwnd(Form1->BotLeft));
    Tap(VK_NUMPAD2);
    Tap(VK_NUMPAD2);
    EXPECT_EQ(patamoko::WakuPos, 1);
    IAccessible* button = ObjectOf(GetFocus());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(DescriptionOf(button, CHILDID_SELF), L"枠は左下。0手目、規定は1手。");
    button->Release();
    BoxWatcher watcher;
    Tap(VK_NUMPAD4);
    const SeenBox& box = watcher.Seen();
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.windowClass, L"#32770");
    EXPECT_EQ(box.caption, L"メッセージ");
    EXPECT_EQ(box.text, L"クリアー");
    EXPECT_EQ(box.owner, Form1->native().hwnd);
    EXPECT_FALSE(box.ownerEnabled);
    EXPECT_TRUE(box.closedByKey) << "Enter closes it";
    ASSERT_TRUE(PumpUntil([] { return GetFocus() == Hwnd(Form1->BotLeft); }));
    EXPECT_EQ(patamoko::PuzzleState.StageNo, 1);
    EXPECT_EQ(Form1->Stage->Caption(), "2");
    EXPECT_EQ(Form1->Te->Caption(), "0/1");
}

TEST_F(Form1Test, TabGoesThroughTheLayoutsKeyboardOrder) {
    const std::vector<TWinControl*> order = {Form1->BitBtn1, Form1->BitBtn2, Form1->BitBtn3,
                                             Form1->BitBtn5, Form1->BitBtn4, Form1->Button1,
                                             Form1->BotLeft};
    for (TWinControl* c : order) {
        Tap(VK_TAB);
        EXPECT_EQ(GetFocus(), Hwnd(c)) << c->native().name;
    }
}

TEST_F(Form1Test, TheDocumentationButtonShowsAndHidesTheMemo) {
    HWND memo = Hwnd(Form1->Memo1);
    const int s = win32::Scale();
    for (int round = 0; round < 2; ++round) {
        Click(Hwnd(Form1->Button1));
        ASSERT_TRUE(PumpUntil([memo] { return IsWindowVisible(memo) != FALSE; }));
        RECT r;
        GetWindowRect(memo, &r);
        MapWindowPoints(nullptr, Form1->native().hwnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 2 * s);
        EXPECT_EQ(r.top, 2 * s);
        EXPECT_EQ(r.bottom, 352 * s);
        EXPECT_TRUE(DocShown);
        EXPECT_NE(TextOf(memo).find(L"○動作確認環境"), std::wstring::npos);
        // The keypad still plays on a picture button reached with Tab.
        Tap(VK_TAB);
        EXPECT_EQ(GetFocus(), Hwnd(Form1->BotLeft));
        Click(Hwnd(Form1->Button1));
        ASSERT_TRUE(PumpUntil([memo] { return !IsWindowVisible(memo); }));
        EXPECT_FALSE(DocShown);
    }
}

} // namespace
} // namespace kittest
