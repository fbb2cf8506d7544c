// What a screen reader hears through MSAA: the form's client object and
// its children in creation order (the pictures with a name, the labels,
// the windowed controls), each with its name, role and description; the
// windowed controls' own objects; the events of a changed description.
#include "KitTest.h"
#include "Msaa.h"

#include <oleacc.h>

namespace kittest {
namespace {

// A property the object does not give stays empty, and `role` stays 0, which is no MSAA role, so
// it matches none of the expected ones.
struct Said {
    std::wstring name, description, value;
    LONG role = 0;
};

// Each property is read by itself: an answer other than S_OK, such as S_FALSE for a missing
// description, leaves that field at its default and the rest are still read. `id` is CHILDID_SELF
// for the object itself or a child's number from 1.
Said Ask(IAccessible* a, LONG id) {
    Said s;
    BSTR b = nullptr;
    if (a->get_accName(Id(id), &b) == S_OK)
        s.name = Take(b);
    // Take has freed the string, so the old pointer must not go into the next call.
    b = nullptr;
    if (a->get_accDescription(Id(id), &b) == S_OK)
        s.description = Take(b);
    b = nullptr;
    if (a->get_accValue(Id(id), &b) == S_OK)
        s.value = Take(b);
    VARIANT role;
    VariantInit(&role);
    // MSAA lets a role be a string too; `lVal` holds the role only when the type is VT_I4.
    if (a->get_accRole(Id(id), &role) == S_OK && role.vt == VT_I4)
        s.role = role.lVal;
    return s;
}

// The caller owns the reference and must Release it. A failure is recorded here but does not stop
// the test, so the callers assert that the pointer is not null before they use it.
IAccessible* ObjectOf(HWND hwnd) {
    IAccessible* a = nullptr;
    EXPECT_EQ(AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&a)),
              S_OK);
    return a;
}

using AccessTest = KitTest;

TEST_F(AccessTest, TheFormTellsItsChildrenInCreationOrder) {
    TestForm& f = Form();
    f.SetSpokenDescription("盤を目標と同じにするパズルです。");
    int heard = 0;
    Application->OnListening = [&heard](TObject*) { ++heard; };
    // The application object outlives the single test, so an earlier one may have set it listening
    // already; then no new call of the handler is expected, otherwise exactly one.
    const bool before = Application->Listening();
    IAccessible* form = ObjectOf(f.Hwnd());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Application->Listening()) << "a tool asked: it listens";
    EXPECT_EQ(heard, before ? 0 : 1);
    const Said self = Ask(form, CHILDID_SELF);
    EXPECT_EQ(self.name, L"ぱたもこ　テスト");
    EXPECT_EQ(self.description, L"盤を目標と同じにするパズルです。");
    EXPECT_EQ(self.role, ROLE_SYSTEM_CLIENT);

    struct Expected {
        const wchar_t* name;
        LONG role;
    };
    // The background has no name and is not told of.
    const Expected children[] = {
        {L"輪", ROLE_SYSTEM_GRAPHIC},
        {L"目標の図形", ROLE_SYSTEM_GRAPHIC},
        {L"18", ROLE_SYSTEM_STATICTEXT},
        {L"面", ROLE_SYSTEM_STATICTEXT},
        {L"BotLeftの名前", ROLE_SYSTEM_PUSHBUTTON},
        {L"BitBtn1の名前", ROLE_SYSTEM_PUSHBUTTON},
        {L"BitBtn2の名前", ROLE_SYSTEM_PUSHBUTTON},
        {L"BitBtn3の名前", ROLE_SYSTEM_PUSHBUTTON},
        {L"BitBtn5の名前", ROLE_SYSTEM_PUSHBUTTON},
        {L"BitBtn4の名前", ROLE_SYSTEM_PUSHBUTTON},
        {L"サポートのホームページ", ROLE_SYSTEM_TEXT},
        {L"", ROLE_SYSTEM_TEXT},
        {L"ﾄﾞｷｭﾒﾝﾄのON/OFF", ROLE_SYSTEM_PUSHBUTTON},
    };
    LONG count = 0;
    ASSERT_EQ(form->get_accChildCount(&count), S_OK);
    // Stops the test on a difference, as the loop below indexes `children` by this count.
    ASSERT_EQ(count, LONG(std::size(children)));
    for (LONG i = 1; i <= count; ++i) {
        const Said said = Ask(form, i);
        EXPECT_EQ(said.name, children[i - 1].name) << i;
        EXPECT_EQ(said.role, children[i - 1].role) << i;
        // The windowed ones are objects of their own, saying the same.
        IDispatch* child = nullptr;
        const HRESULT got = form->get_accChild(Id(i), &child);
        // Ids 1 to 4 are the two pictures and the two labels, which have no window; 5 to 13 are
        // the six picture buttons, the edit, the memo and the push button.
        if (i >= 5) {
            ASSERT_EQ(got, S_OK) << i;
            IAccessible* own = nullptr;
            // get_accChild hands out an IDispatch, so IAccessible has to be asked for; that makes
            // two references, both released below.
            ASSERT_EQ(child->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&own)),
                      S_OK);
            EXPECT_EQ(Ask(own, CHILDID_SELF).name, children[i - 1].name) << i;
            own->Release();
            child->Release();
        } else {
            EXPECT_EQ(got, S_FALSE) << "a simple element of the form: " << i;
        }
    }
    EXPECT_EQ(Ask(form, 2).description, L"1段目 ・・・・・");
    // A label says its caption as it changes.
    f.Stage->SetCaption("3");
    // Id 3 is the stage label, "18" until now: the name follows the caption while the id stays.
    EXPECT_EQ(Ask(form, 3).name, L"3");
    // What is at a point of the screen.
    RECT goal = f.Goal->native().DeviceRect();
    POINT centre{(goal.left + goal.right) / 2, (goal.top + goal.bottom) / 2};
    // accHitTest takes screen coordinates, while the picture's rectangle is in the form's client
    // area.
    ClientToScreen(f.Hwnd(), &centre);
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(form->accHitTest(centre.x, centre.y, &hit), S_OK);
    // A number, not an object: the goal picture is a simple element, named by its id 2 as in the
    // table above.
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 2);
    form->Release();
}

TEST_F(AccessTest, TheWindowedControlsSayTheirOwn) {
    TestForm& f = Form();
    IAccessible* button = ObjectOf(Of(f.Buttons[0]));
    ASSERT_NE(button, nullptr);
    f.Buttons[0]->SetSpokenDescription("1手目、規定は1手。枠は左下。");
    const Said said = Ask(button, CHILDID_SELF);
    EXPECT_EQ(said.name, L"BotLeftの名前");
    EXPECT_EQ(said.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(said.description, L"1手目、規定は1手。枠は左下。");
    VARIANT state;
    VariantInit(&state);
    ASSERT_EQ(button->get_accState(Id(CHILDID_SELF), &state), S_OK);
    // The state is a set of flags, so only the focus bit is tested; the first activation put the
    // focus on this button.
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_FOCUSED);
    button->Release();
    IAccessible* edit = ObjectOf(Of(f.Edit1));
    ASSERT_NE(edit, nullptr);
    // An edit's text is its value; its name is the separate one in the form's table.
    EXPECT_EQ(Ask(edit, CHILDID_SELF).value, L"https://www.patamoko.example/");
    edit->Release();
}

// The events of the last test's hook.
std::vector<std::tuple<DWORD, HWND, LONG, LONG>> events;

TEST_F(AccessTest, AToldDescriptionIsAnEventAlsoWhenTheWordsStay) {
    TestForm& f = Form();
    // The hook's callback has no parameter for a context and so cannot capture; it writes to this
    // shared list, which must start empty.
    events.clear();
    // Out of context, the events are queued and reach the callback only while this thread runs its
    // messages, hence the PumpUntil before the hook is removed.
    HWINEVENTHOOK hook = SetWinEventHook(
        EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
        [](HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
            events.emplace_back(event, hwnd, object, child);
        },
        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    f.Buttons[2]->TellSpokenDescription("端です。");
    f.Buttons[2]->TellSpokenDescription("端です。");
    f.Goal->SetSpokenDescription("2段目");
    PumpUntil([] { return events.size() >= 3; }, 2000);
    UnhookWinEvent(hook);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_tuple(DWORD(EVENT_OBJECT_DESCRIPTIONCHANGE), Of(f.Buttons[2]),
                                         LONG(OBJID_CLIENT), LONG(CHILDID_SELF)));
    // The second telling used the same words and still raised its own event.
    EXPECT_EQ(events[1], events[0]);
    // The picture has no window of its own, so its event carries the form's window and the child
    // id 2, the id its description is read by; the button's events carry its own window and
    // CHILDID_SELF.
    EXPECT_EQ(events[2], std::make_tuple(DWORD(EVENT_OBJECT_DESCRIPTIONCHANGE), f.Hwnd(),
                                         LONG(OBJID_CLIENT), LONG(2)));
}

} // namespace
} // namespace kittest
