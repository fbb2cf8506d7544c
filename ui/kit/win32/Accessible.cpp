/*
 * Answers screen readers and other MSAA clients that ask a window of the kit for its accessible
 * object. A request passes through Answer, which loads the system's libraries at the first one and
 * hands out an Annotated object around the system's standard proxy. That object keeps the window
 * handle and looks up the form or control again when it is asked something. A form gives its
 * spoken children the ids 1 to n by their place in SpokenChildren: children with a window are
 * represented by their own objects, the others by the form. TellChange reports changes under the
 * same ids, and EndAccessibility closes COM if it was started here.
 */
#include "Accessible.h"

#include "Controls.h"

#include <oleacc.h>

namespace win32 {

namespace {

// MinGW's import library defines IID_IAccessible as a symbol of its own
// that is not the interface's id: the headers' __uuidof is.
const IID& AccessibleId() {
    return __uuidof(IAccessible);
}

// MSAA's libraries and COM, loaded when a tool first asks: a game that
// nobody reads aloud never loads them.
struct Msaa {
    // decltype takes the types from the headers without using the functions, so the program does
    // not import them and starts without these libraries.
    decltype(&LresultFromObject) lresultFromObject = nullptr;
    decltype(&CreateStdAccessibleObject) standardObject = nullptr;
    decltype(&AccessibleObjectFromWindow) objectFromWindow = nullptr;
    decltype(&SysAllocStringLen) allocString = nullptr;
    decltype(&CoUninitialize) endCom = nullptr;
    // Whether a CoUninitialize is owed. COM that was already started on this thread also reports
    // success and has to be balanced too.
    bool comStarted = false;
    // Set once loading has been tried, whether or not it worked, so a missing library is not
    // looked for at every request.
    bool loaded = false;
};

// Gives nullptr both for a library that did not load and for a function it lacks; Ready() then
// finds the gap.
template <class F> F Function(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

// With `load` false it returns the table as it stands, so that shutting down does not load the
// libraries just to find nothing to end.
Msaa& Library(bool load = true) {
    static Msaa msaa;
    if (load && !msaa.loaded) {
        msaa.loaded = true;
        HMODULE ole = LoadLibraryW(L"ole32.dll");
        HMODULE automation = LoadLibraryW(L"oleaut32.dll");
        HMODULE acc = LoadLibraryW(L"oleacc.dll");
        msaa.lresultFromObject =
            Function<decltype(msaa.lresultFromObject)>(acc, "LresultFromObject");
        msaa.standardObject =
            Function<decltype(msaa.standardObject)>(acc, "CreateStdAccessibleObject");
        msaa.objectFromWindow =
            Function<decltype(msaa.objectFromWindow)>(acc, "AccessibleObjectFromWindow");
        msaa.allocString = Function<decltype(msaa.allocString)>(automation, "SysAllocStringLen");
        msaa.endCom = Function<decltype(msaa.endCom)>(ole, "CoUninitialize");
        // The accessible objects are handed out through COM.
        auto startCom = Function<decltype(&CoInitializeEx)>(ole, "CoInitializeEx");
        msaa.comStarted = startCom && SUCCEEDED(startCom(nullptr, COINIT_APARTMENTTHREADED));
    }
    return msaa;
}

// Annotated calls these four pointers without testing them. That holds because Answer, the one
// place that makes such objects, checks here first. The COM functions are not required.
bool Ready(const Msaa& m) {
    return m.lresultFromObject && m.standardObject && m.objectFromWindow && m.allocString;
}

// Sets the type without VariantClear: the caller's out parameter may hold garbage, which clearing
// would try to free.
void Empty(VARIANT* v) {
    v->vt = VT_EMPTY;
}

// The string is allocated with its length, and by COM's rule the client that receives it frees it.
BSTR Bstr(const kit::Text& text) {
    const std::wstring w = Wide(text);
    return Library().allocString(w.data(), UINT(w.size()));
}

// The controls a form tells of, in creation order: every control but the
// pictures without a name.
std::vector<TControl::Native*> SpokenChildren(const TForm::Native& form) {
    // The place in this list plus 1 is the child id that clients use, so Child, accNavigate,
    // accHitTest and TellChange must all count by it. The list is built anew for each question:
    // when a control starts or stops being spoken, the ids after it shift.
    std::vector<TControl::Native*> out;
    for (TControl* c : form.controls)
        if (c->native().Spoken())
            out.push_back(&c->native());
    return out;
}

bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The system's proxy of a window's client area, with what the kit knows
// better put over it. It holds the window only, so that it outlives
// neither the window nor the control: a request after they are gone is
// told that the object is gone.
class Annotated final : public IAccessible {
public:
    // If the system makes no proxy, `inner_` stays nullptr and Alive() reports the object as gone.
    Annotated(HWND hwnd, bool form) : hwnd_(hwnd), form_(form) {
        Library().standardObject(hwnd, OBJID_CLIENT, AccessibleId(),
                                 reinterpret_cast<void**>(&inner_));
    }
    Annotated(const Annotated&) = delete;
    Annotated& operator=(const Annotated&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == AccessibleId()) {
            *out = static_cast<IAccessible*>(this);
            // The caller gets a reference of its own and must release it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local, as the object may no longer exist when it is returned.
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return ULONG(n);
    }

    // IDispatch: clients of MSAA call the interface directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return Alive() ? inner_->get_accParent(parent) : Gone();
    }

    // For a form the children are the spoken controls, which the system's proxy cannot know, as it
    // sees windows only. A control's own window leaves the count to the proxy.
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!Alive())
            return Gone();
        if (!form_)
            return inner_->get_accChildCount(count);
        *count = LONG(SpokenChildren(*FormOf(hwnd_)).size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        *out = nullptr;
        if (!Alive())
            return Gone();
        if (!form_)
            return inner_->get_accChild(child, out);
        // Id 0, the form itself, is no child and is refused like an id past the end.
        TControl::Native* c = Child(child);
        if (!c)
            return E_INVALIDARG;
        if (HWND w = c->Window())
            return Library().objectFromWindow(w, DWORD(OBJID_CLIENT), __uuidof(IDispatch),
                                              reinterpret_cast<void**>(out));
        return S_FALSE; // a simple element: the form answers for it
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        *name = nullptr;
        if (!Alive())
            return Gone();
        // The kit's text wins over the window's own. A control with an empty name answers S_FALSE,
        // with no fallback to the proxy.
        if (TControl::Native* c = Subject(child)) {
            const kit::Text text = c->SpokenName();
            if (text.empty())
                return S_FALSE;
            *name = Bstr(text);
            return S_OK;
        }
        return inner_->get_accName(child, name); // the form: its caption
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        *description = nullptr;
        if (!Alive())
            return Gone();
        // Points at the text in the control or the form, so an empty description (S_FALSE) stays
        // distinct from a subject the kit does not know, which is delegated.
        const kit::Text* text = nullptr;
        if (TControl::Native* c = Subject(child))
            text = &c->spokenDescription;
        else if (form_ && IsSelf(child))
            text = &FormOf(hwnd_)->spokenDescription;
        if (!text)
            return Delegate(child, [&](IAccessible* a, VARIANT v) {
                return a->get_accDescription(v, description);
            });
        if (text->empty())
            return S_FALSE;
        *description = Bstr(*text);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!Alive())
            return Gone();
        if (TControl::Native* c = Subject(child)) {
            role->vt = VT_I4;
            role->lVal = c->Role();
            return S_OK;
        }
        return inner_->get_accRole(child, role);
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!Alive())
            return Gone();
        // A control without a window cannot take input, so it is read-only, and invisible where
        // the kit hides it. Those with a window answer through their own objects, which know their
        // present state.
        if (TControl::Native* c = Windowless(child)) {
            state->vt = VT_I4;
            state->lVal = STATE_SYSTEM_READONLY | (c->visible ? 0 : STATE_SYSTEM_INVISIBLE);
            return S_OK;
        }
        return Delegate(child,
                        [&](IAccessible* a, VARIANT v) { return a->get_accState(v, state); });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        *value = nullptr;
        if (!Alive())
            return Gone();
        if (Windowless(child))
            return S_FALSE;
        return Delegate(child,
                        [&](IAccessible* a, VARIANT v) { return a->get_accValue(v, value); });
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        *help = nullptr;
        return Alive() ? S_FALSE : Gone();
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        *file = nullptr;
        *topic = 0;
        return Alive() ? S_FALSE : Gone();
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        *keys = nullptr;
        if (!Alive())
            return Gone();
        if (Windowless(child))
            return S_FALSE;
        return Delegate(
            child, [&](IAccessible* a, VARIANT v) { return a->get_accKeyboardShortcut(v, keys); });
    }

    // Three answers: the form itself as a plain id, a child window as an object, and S_FALSE with
    // an empty variant when the focus is elsewhere. Controls without a window do not appear, as
    // they cannot hold the focus.
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        Empty(focus);
        if (!Alive())
            return Gone();
        if (!form_)
            return inner_->get_accFocus(focus);
        HWND f = GetFocus();
        if (f == hwnd_) {
            focus->vt = VT_I4;
            focus->lVal = CHILDID_SELF;
            return S_OK;
        }
        if (!f || !IsChild(hwnd_, f))
            return S_FALSE;
        focus->vt = VT_DISPATCH;
        return Library().objectFromWindow(f, DWORD(OBJID_CLIENT), __uuidof(IDispatch),
                                          reinterpret_cast<void**>(&focus->pdispVal));
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        Empty(selection);
        return Alive() ? S_FALSE : Gone();
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        *action = nullptr;
        if (!Alive())
            return Gone();
        if (Windowless(child))
            return S_FALSE;
        return Delegate(
            child, [&](IAccessible* a, VARIANT v) { return a->get_accDefaultAction(v, action); });
    }

    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        if (!Alive())
            return Gone();
        // Without a window there is nothing to focus or select.
        if (Windowless(child))
            return E_NOTIMPL;
        return Delegate(child, [&](IAccessible* a, VARIANT v) { return a->accSelect(flags, v); });
    }

    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        if (!Alive())
            return Gone();
        if (TControl::Native* c = Windowless(child)) {
            RECT r = c->DeviceRect();
            // A RECT is two points in a row, hence the 2. With the client area's corner at 300,
            // 200 on the screen, a control from 10, 20 to 110, 50 lands at 310, 220; its size
            // stays 100 by 30.
            MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        }
        return Delegate(child, [&](IAccessible* a, VARIANT v) {
            return a->accLocation(left, top, width, height, v);
        });
    }

    // Works out the id of the neighbour in `at` and checks the range once at the end. With 3
    // children, next from 3 gives 4 and so S_FALSE; the last child of a form without any gives 0,
    // also S_FALSE. Up and left count as previous, down and right as next, whatever the layout.
    // From the form itself, directions other than to its first or last child go to the proxy.
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        Empty(end);
        if (!Alive())
            return Gone();
        if (!form_)
            return inner_->accNavigate(direction, start, end);
        const std::vector<TControl::Native*> children = SpokenChildren(*FormOf(hwnd_));
        const LONG n = LONG(children.size());
        LONG at = -1;
        if (IsSelf(start)) {
            if (direction == NAVDIR_FIRSTCHILD)
                at = 1;
            else if (direction == NAVDIR_LASTCHILD)
                at = n;
            else
                return inner_->accNavigate(direction, start, end);
        } else if (start.vt == VT_I4 && start.lVal >= 1 && start.lVal <= n) {
            if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT)
                at = start.lVal + 1;
            else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP ||
                     direction == NAVDIR_LEFT)
                at = start.lVal - 1;
        } else {
            return E_INVALIDARG;
        }
        if (at < 1 || at > n)
            return S_FALSE;
        return Element(children[std::size_t(at - 1)], at, end);
    }

    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        Empty(hit);
        if (!Alive())
            return Gone();
        if (!form_)
            return inner_->accHitTest(x, y, hit);
        // MSAA gives screen coordinates, while the controls' rectangles are relative to the client
        // area.
        POINT p{x, y};
        ScreenToClient(hwnd_, &p);
        RECT client;
        GetClientRect(hwnd_, &client);
        if (!PtInRect(&client, p))
            return S_FALSE;
        const std::vector<TControl::Native*> children = SpokenChildren(*FormOf(hwnd_));
        // The windowed controls lie above the others, the later above the
        // earlier.
        HWND w = ChildWindowFromPointEx(hwnd_, p, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        // The first pass looks for the control whose window was found at the point, the second for
        // a visible one without a window whose rectangle holds it. Both run from the last made to
        // the first, so the topmost is met first. If the point is on the form's own surface, `w`
        // is the form and the first pass finds nothing.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                TControl::Native* c = *it;
                const RECT r = c->DeviceRect();
                const bool here = pass == 0 ? (w && w != hwnd_ && c->Window() == w)
                                            : (!c->Window() && c->visible && PtInRect(&r, p));
                // The distance to rend() is the id: of 4 children, the last stands 4 before it and
                // the first 1.
                if (here)
                    return Element(c, LONG(children.rend() - it), hit);
            }
        }
        // Inside the client area but on no spoken child, the form itself is hit.
        hit->vt = VT_I4;
        hit->lVal = CHILDID_SELF;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!Alive())
            return Gone();
        // MSAA's answer for an element that has no default action.
        if (Windowless(child))
            return DISP_E_MEMBERNOTFOUND;
        return Delegate(child, [&](IAccessible* a, VARIANT v) { return a->accDoDefaultAction(v); });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Private, so that the object can be destroyed by Release alone; clients may hold it longer
    // than the window lives.
    ~Annotated() {
        if (inner_)
            inner_->Release();
    }

    // Has to come before any use of FormOf or ControlOf in the methods above, which take their
    // result as not null. A live window is not enough: the kit must still have its form or control
    // for the handle.
    bool Alive() const {
        return inner_ && IsWindow(hwnd_) &&
               (form_ ? FormOf(hwnd_) != nullptr : ControlOf(hwnd_) != nullptr);
    }
    static HRESULT Gone() { return RPC_E_DISCONNECTED; }

    // The control a child id of the form names (1, 2, ...), or nullptr.
    TControl::Native* Child(const VARIANT& child) const {
        // Yields nullptr for an object of a single control too, as just forms number their
        // children.
        if (!form_ || child.vt != VT_I4 || child.lVal < 1)
            return nullptr;
        const std::vector<TControl::Native*> children = SpokenChildren(*FormOf(hwnd_));
        return std::size_t(child.lVal) <= children.size() ? children[std::size_t(child.lVal - 1)]
                                                          : nullptr;
    }
    TControl::Native* Windowless(const VARIANT& child) const {
        TControl::Native* c = Child(child);
        return c && !c->Window() ? c : nullptr;
    }
    // The control whose name, description or role is asked: this window's
    // own, or a child of the form.
    TControl::Native* Subject(const VARIANT& child) const {
        // A form's children with windows are found here as well, so their name, description and
        // role come straight from the kit and not by way of their own objects.
        if (!form_)
            return IsSelf(child) ? ControlOf(hwnd_) : nullptr;
        return Child(child);
    }
    // What the form is asked of one of its windowed children, the child's
    // own object answers; the rest the system's proxy.
    template <class F> HRESULT Delegate(const VARIANT& child, F f) const {
        if (!form_ || IsSelf(child))
            return f(inner_, child);
        TControl::Native* c = Child(child);
        if (!c || !c->Window())
            return E_INVALIDARG;
        IAccessible* own = nullptr;
        HRESULT hr = Library().objectFromWindow(c->Window(), DWORD(OBJID_CLIENT), AccessibleId(),
                                                reinterpret_cast<void**>(&own));
        // A call may succeed and still bring no object; E_FAIL keeps that from looking like an
        // answer.
        if (FAILED(hr) || !own)
            return FAILED(hr) ? hr : E_FAIL;
        VARIANT self;
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        hr = f(own, self);
        // Gives back the reference that objectFromWindow handed over, after `f` has had its
        // answer.
        own->Release();
        return hr;
    }

    // Describes a child for accNavigate and accHitTest: as an object, which the client releases,
    // if it has a window, otherwise by its id, for which the form answers.
    HRESULT Element(TControl::Native* c, LONG id, VARIANT* out) const {
        if (HWND w = c->Window()) {
            out->vt = VT_DISPATCH;
            return Library().objectFromWindow(w, DWORD(OBJID_CLIENT), __uuidof(IDispatch),
                                              reinterpret_cast<void**>(&out->pdispVal));
        }
        out->vt = VT_I4;
        out->lVal = id;
        return S_OK;
    }

    // The first reference is the maker's, which Answer gives back.
    LONG refs_ = 1;
    HWND hwnd_;
    bool form_;
    // Owned, and released with this object.
    IAccessible* inner_ = nullptr;
};

LRESULT Answer(HWND hwnd, bool form, WPARAM wParam, LPARAM lParam) {
    // Object ids are negative 32-bit numbers. Cutting lParam to a LONG makes the comparison hold
    // whether or not a 64-bit value came with its sign extended.
    if (LONG(lParam) != OBJID_CLIENT)
        return 0;
    // Told before the libraries are checked, so the application learns of the listener even where
    // no object can be given.
    if (Application)
        Application->native().HeardListener();
    if (!Ready(Library()))
        return 0;
    auto* object = new Annotated(hwnd, form);
    const LRESULT r = Library().lresultFromObject(AccessibleId(), wParam, object);
    // The result of LresultFromObject keeps the object alive by itself, so the maker's reference
    // is dropped here; without this the object would never be freed.
    object->Release();
    return r;
}

} // namespace

LRESULT AnswerObjectRequest(TControl::Native& control, WPARAM wParam, LPARAM lParam) {
    return Answer(control.Window(), false, wParam, lParam);
}

LRESULT AnswerObjectRequest(TForm::Native& form, WPARAM wParam, LPARAM lParam) {
    return Answer(form.hwnd, true, wParam, lParam);
}

// Must run on the thread that answered the first request, as COM is started and ended per thread.
// A second call does nothing, since `comStarted` is cleared, and `loaded` stays set, so later
// requests do not start COM again.
void EndAccessibility() {
    Msaa& m = Library(false);
    if (m.comStarted && m.endCom)
        m.endCom();
    m.comStarted = false;
}

// A control with a window reports under that window. Another reports under the form's, with its
// place as id: the third spoken child sends 3. A control that is not spoken is not in the list and
// sends nothing. None of this loads the MSAA libraries.
void TellChange(const TControl::Native& control, DWORD event) {
    if (HWND w = control.Window()) {
        NotifyWinEvent(event, w, OBJID_CLIENT, CHILDID_SELF);
        return;
    }
    const TForm::Native& form = control.form->native();
    const std::vector<TControl::Native*> children = SpokenChildren(form);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i] == &control)
            NotifyWinEvent(event, form.hwnd, OBJID_CLIENT, LONG(i + 1));
}

} // namespace win32
