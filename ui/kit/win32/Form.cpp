/*
 * Runs a form's window from its creation to its end. FormProcedure finds the form behind a window
 * and hands the message to Procedure, which paints, moves the focus, passes clicks to buttons and
 * follows the screen's density. Pictures and labels are drawn here through a back buffer, while
 * controls with a child window paint themselves. The scale is shared by painting, placing and
 * hints, so SetScale renews them in a fixed order. The tooltip comes into being only when the
 * mouse moves.
 */
#include "Accessible.h"
#include "Controls.h"
#include "Dpi.h"
#include "ScaleRule.h"

#include <algorithm>

namespace win32 {

namespace {

LRESULT CALLBACK FormProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The system sends messages before CreateWindowExW returns, so the handle and the form's
    // pointer are stored here, from the parameter TForm's constructor passes. Messages that come
    // even earlier find no form and get the default handling.
    if (message == WM_NCCREATE) {
        auto* form =
            static_cast<TForm::Native*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    if (TForm::Native* form = FormOf(hwnd))
        return form->Procedure(message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CanFocus(const TControl* c) {
    HWND w = c->native().Window();
    // IsWindowVisible also asks the parents, so nothing can take the focus while the form is
    // hidden.
    return w && IsWindowVisible(w) && IsWindowEnabled(w);
}

} // namespace

const wchar_t* FormClass() {
    // The class is registered on the first call only; later calls return the name.
    static const wchar_t* const name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FormProcedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr; // the form paints all of its client area
        wc.lpszClassName = PATAMOKO_FORM_CLASS;
        RegisterClassExW(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

// Takes the form's window or any window inside it, since it climbs to the root first. The class is
// compared because the user data of another class's window is not a form's pointer. The result is
// also null once the form's destructor has cleared that data.
TForm::Native* FormOf(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    wchar_t cls[32] = {};
    if (!root || !GetClassNameW(root, cls, 32) || lstrcmpW(cls, FormClass()) != 0)
        return nullptr;
    return reinterpret_cast<TForm::Native*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

} // namespace win32

// Lists the controls that have a child window, which is what makes the casts to WindowedNative
// hold. The sort is stable, so equal orders keep the order of creation: A with 1, then B and C
// with -1 each, give B, C, A.
std::vector<TControl*> TForm::Native::KeyboardOrder() const {
    std::vector<TControl*> order;
    for (TControl* c : controls)
        if (c->native().Window())
            order.push_back(c);
    std::stable_sort(order.begin(), order.end(), [](const TControl* a, const TControl* b) {
        return static_cast<const win32::WindowedNative&>(a->native()).tabOrder <
               static_cast<const win32::WindowedNative&>(b->native()).tabOrder;
    });
    return order;
}

// Moves the focus to the next control in keyboard order, going round at the ends. A null `from`,
// or one not in the list, starts just outside it, so the first step lands on the first control, or
// on the last when going back.
void TForm::Native::SelectNext(HWND from, bool forward, bool tabStopsOnly) {
    const std::vector<TControl*> order = KeyboardOrder();
    const int n = int(order.size());
    if (n == 0)
        return;
    int start = forward ? -1 : n; // from the start: the first (or last) one
    for (int i = 0; i < n; ++i)
        if (order[std::size_t(i)]->native().Window() == from)
            start = i;
    for (int step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n: with three
        // controls, one step back from 0 is -1, which becomes 2.
        const int i = ((start + (forward ? step : -step)) % n + n) % n;
        TControl* c = order[std::size_t(i)];
        const auto& w = static_cast<const win32::WindowedNative&>(c->native());
        // Once round without finding another control: the focus stays where it is.
        if (c->native().Window() == from)
            return;
        if (win32::CanFocus(c) && (!tabStopsOnly || w.tabStop)) {
            SetFocus(w.hwnd);
            return;
        }
    }
}

void TForm::Native::RestoreFocus() {
    // The control that had the focus last, else the first tab stop.
    if (lastFocus && IsChild(hwnd, lastFocus) && IsWindowVisible(lastFocus) &&
        IsWindowEnabled(lastFocus)) {
        SetFocus(lastFocus);
        return;
    }
    SelectNext(nullptr, true, true);
}

// The window is checked because InvalidateRect with a null handle repaints every window on the
// screen. Nothing is erased, since Paint fills the background itself.
void TForm::Native::Invalidate(const RECT& device) {
    if (hwnd && device.right > device.left && device.bottom > device.top)
        InvalidateRect(hwnd, &device, FALSE);
}

// Draws the area into the back buffer and copies it to the target in one go, so the steps between
// are not seen. The buffer is kept from paint to paint and made anew only when the client size
// changes.
void TForm::Native::Paint(HDC target, const RECT& area) {
    RECT client;
    GetClientRect(hwnd, &client);
    const SIZE size{client.right, client.bottom};
    if (size.cx <= 0 || size.cy <= 0)
        return;
    if (!backDC || backSize.cx != size.cx || backSize.cy != size.cy) {
        if (backDC) {
            // A bitmap cannot be deleted while it is selected, so the previous one goes back in
            // first.
            SelectObject(backDC, backPrevious);
            DeleteObject(backBitmap);
            DeleteDC(backDC);
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.cx;
        // A negative height puts the top row first in memory.
        info.bmiHeader.biHeight = -size.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        backBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        backDC = CreateCompatibleDC(nullptr);
        backPrevious = SelectObject(backDC, backBitmap);
        backSize = size;
    }
    // The window's colour, then every picture and label in creation order,
    // each later one over the earlier ones.
    const int saved = SaveDC(backDC);
    IntersectClipRect(backDC, area.left, area.top, area.right, area.bottom);
    FillRect(backDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    for (TControl* c : controls) {
        TControl::Native& n = c->native();
        // A control with a child window paints itself.
        if (n.Window() || !n.visible)
            continue;
        const RECT r = n.DeviceRect();
        RECT hit;
        // An autosized label may draw a pixel beyond its box at a scale.
        const RECT reach{r.left, r.top, r.right + scale, r.bottom + scale};
        if (IntersectRect(&hit, &reach, &area))
            n.Paint(backDC, scale);
    }
    RestoreDC(backDC, saved);
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, backDC,
           area.left, area.top, SRCCOPY);
}

// Sizes the window so that its client area holds the layout at the present scale, then places it.
// A client of 320 by 240 at scale 2 needs 640 by 480 plus the frame. `place` is in device pixels
// and goes before the origin, which is in layout pixels and is scaled here. With neither, the
// window stays where it is.
void TForm::Native::Fit(const POINT* place) {
    if (!hwnd)
        return;
    RECT r{0, 0, client.width * scale, client.height * scale};
    const UINT dpi = win32::DpiOf(hwnd);
    win32::AdjustForDpi(r, win32::FormStyle, win32::FormExStyle, dpi);
    const kit::Size outer{r.right - r.left, r.bottom - r.top};
    POINT at{origin.x * scale, origin.y * scale};
    if (place)
        at = *place;
    if (originSet || place) {
        // Where the window would not fit at its place: the nearest place
        // inside the work area of the screen it is on.
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi);
        const kit::Point p =
            kit::PlaceInside({at.x, at.y}, outer,
                             {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom});
        at = {p.x, p.y};
    } else {
        RECT now;
        GetWindowRect(hwnd, &now);
        at = {now.left, now.top};
    }
    SetWindowPos(hwnd, nullptr, at.x, at.y, outer.width, outer.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Native::SetScale(int newScale, const POINT* place) {
    if (newScale == scale)
        return;
    // The scale is set first because Fit, Rescaled and DeviceRect read it. The hints wait for a
    // loop of their own: a label may resize itself in Rescaled, and its tool takes the rectangle
    // from the new bounds.
    scale = newScale;
    Fit(place);
    for (TControl* c : controls)
        c->native().Rescaled();
    for (TControl* c : controls)
        UpdateHint(c->native());
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The tooltip is made when the mouse first moves over the form, with a tool
// for every control that has a hint: a game played by the keyboard never
// loads comctl32.
void TForm::Native::EnsureTooltip(const MSG* first) {
    if (tooltip)
        return;
    HMODULE library = LoadLibraryW(L"comctl32.dll");
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = library ? reinterpret_cast<InitFn>(reinterpret_cast<void*>(
                              GetProcAddress(library, "InitCommonControlsEx")))
                        : nullptr;
    const INITCOMMONCONTROLSEX which{sizeof which, ICC_WIN95_CLASSES};
    if (!init || !init(&which))
        return;
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // Hints set before now only marked their controls as hinted. UpdateHint therefore first asks
    // to delete a tool that is not there, which does nothing, and then adds it.
    for (TControl* c : controls)
        if (!c->native().hint.empty())
            UpdateHint(c->native());
    // This mouse message came before the tools watched the window, so it is handed on by hand.
    if (tooltip && first)
        SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(first));
}

// Brings the control's tool in line with its hint, place and visibility by deleting the old tool
// and adding a new one. `hinted` remembers that a tool exists, or is due once the tooltip is made.
// It has to be called again whenever a windowless control moves, since its tool holds a copy of
// the rectangle.
void TForm::Native::UpdateHint(TControl::Native& control) {
    if (control.hint.empty() && !control.hinted)
        return;
    if (!tooltip) {
        control.hinted = !control.hint.empty(); // a tool once the tooltip is made
        return;
    }
    // The size comctl32 5 knows: this program asks for no later version.
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hwnd;
    HWND child = control.Window();
    if (child) {
        // The tool is the whole child window, so it needs no rectangle and follows the window by
        // itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.uId = reinterpret_cast<UINT_PTR>(child);
    } else {
        tool.uFlags = TTF_SUBCLASS;
        tool.uId = UINT_PTR(control.index + 1);
        // A hidden control gets an empty rectangle, so the mouse cannot find its hint.
        tool.rect = control.visible ? control.DeviceRect() : RECT{0, 0, 0, 0};
    }
    if (control.hinted)
        SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    control.hinted = !control.hint.empty();
    if (!control.hinted)
        return;
    const std::wstring text = win32::Wide(control.hint);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Gives null for a window that is no control or belongs to another form, so callers can cast the
// result without asking first.
TControl::Native* TForm::Native::ControlOf(HWND child) const {
    TControl::Native* c = win32::ControlOf(child);
    return c && c->form && &c->form->native() == this ? c : nullptr;
}

// A case that returns has dealt with the message; one that breaks leaves it to DefWindowProcW at
// the end, with any change made to wParam.
LRESULT TForm::Native::Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers all of it
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The caller wants the client area in its own device context, given in wParam. There is no
    // update region here, so all of it is drawn.
    case WM_PRINTCLIENT: {
        RECT all;
        GetClientRect(hwnd, &all);
        Paint(reinterpret_cast<HDC>(wParam), all);
        return 0;
    }
    case WM_ACTIVATE:
        // Active again (after a notice, or another window): the focus goes
        // back where it was; the first time to the first tab stop.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            // The high word is nonzero while the window is minimised, and then the focus is left
            // alone. Returning here matters, as the default handling would put the focus on the
            // form's own window.
            RestoreFocus();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        RestoreFocus();
        return 0;
    case WM_COMMAND:
        // BN_CLICKED is 0, which is also the high word of a menu command. There lParam is null, so
        // ControlOf finds nothing and the default handling follows.
        if (HIWORD(wParam) == BN_CLICKED)
            if (auto* b =
                    dynamic_cast<win32::ButtonNative*>(ControlOf(reinterpret_cast<HWND>(lParam)))) {
                b->Click();
                return 0;
            }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (auto* b = dynamic_cast<win32::BitBtnNative*>(ControlOf(item->hwndItem))) {
            b->Draw(*item);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        // A read-only edit keeps the window colour of an edit.
        if (dynamic_cast<win32::EditNative*>(ControlOf(reinterpret_cast<HWND>(lParam))) ||
            dynamic_cast<win32::MemoNative*>(ControlOf(reinterpret_cast<HWND>(lParam)))) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // The brush belongs to the system and must not be deleted. It fills the area around
            // the text, while the colour set above lies behind the letters.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_CHANGEUISTATE:
        // The focus is shown however the controls got it.
        if (LOWORD(wParam) != UIS_CLEAR && (HIWORD(wParam) & UISF_HIDEFOCUS))
            wParam = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS);
        // The changed wParam goes on to DefWindowProcW, which spreads the state to the child
        // windows.
        break;
    // The system uses the low four bits of the command for itself, so they are masked off: 0xF032,
    // from a double click on the title bar, also becomes SC_MAXIMIZE, 0xF030.
    case WM_SYSCOMMAND:
        // One size: no maximise, also where a window manager offers it.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE)
            return 0;
        break;
    case WM_DPICHANGED: {
        // Moved to a screen of another density: the whole-number scale
        // nearest its own that fits there, where the system suggests.
        const UINT dpi = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        // Only the corner of the suggested rectangle is used. Its size follows the density
        // exactly, while this form grows in whole steps and works out its own size in Fit.
        const POINT at{suggested->left, suggested->top};
        const int fitting = win32::ScaleAt(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST),
                                           dpi, client, win32::FormStyle, win32::FormExStyle);
        // SetScale does nothing for an unchanged scale, so then Fit is called directly.
        if (fitting != scale)
            SetScale(fitting, &at);
        else
            Fit(&at); // the frame of this density
        return 0;
    }
    case WM_GETOBJECT:
        if (LRESULT r = win32::AnswerObjectRequest(*this, wParam, lParam))
            return r;
        break;
    case WM_MOUSEMOVE:
        if (!tooltip) {
            const MSG first{hwnd, message, wParam, lParam, DWORD(GetMessageTime()), {}};
            EnsureTooltip(&first);
        }
        break;
    case WM_CLOSE:
        // The main form's close ends the application; another form hides.
        ShowWindow(hwnd, SW_HIDE);
        if (Application && Application->native().mainForm == self)
            PostQuitMessage(0);
        // Returning without the default handling keeps the window alive, so the form can be shown
        // again. It is destroyed in TForm's destructor.
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TForm::TForm() : native_(std::make_unique<Native>()) {
    // Both fields are set before the window is made, because its first messages already reach the
    // form. The handle is stored during WM_NCCREATE, so the result of CreateWindowExW is not
    // needed here.
    native_->self = this;
    native_->scale = win32::Scale();
    CreateWindowExW(win32::FormExStyle, win32::FormClass(), L"", win32::FormStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                    native_.get());
    // Focus cues always shown, not only after the keyboard was used.
    SendMessageW(native_->hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

TForm::~TForm() {
    Native& n = *native_;
    // The controls go first, the last made first.
    while (!n.controls.empty()) {
        TControl* c = n.controls.back();
        // Taken off the list before it is deleted, so the list does not hold a control that is
        // going away.
        n.controls.pop_back();
        delete c;
    }
    if (n.tooltip)
        DestroyWindow(n.tooltip);
    if (n.hwnd) {
        // DestroyWindow still sends messages. With the pointer cleared they get the default
        // handling instead of reaching a form half taken down.
        SetWindowLongPtrW(n.hwnd, GWLP_USERDATA, 0);
        DestroyWindow(n.hwnd);
    }
    if (n.backDC) {
        SelectObject(n.backDC, n.backPrevious);
        DeleteObject(n.backBitmap);
        DeleteDC(n.backDC);
    }
}

void TForm::SetCaption(const kit::Text& caption) {
    native_->caption = caption;
    SetWindowTextW(native_->hwnd, win32::Wide(caption).c_str());
}

void TForm::SetClientSize(kit::Size size) {
    native_->client = size;
    native_->Fit();
}

void TForm::SetOrigin(kit::Point origin) {
    native_->origin = origin;
    // From now on Fit places the window by the origin unless it is given another place; before, it
    // left the window where it was.
    native_->originSet = true;
    native_->Fit();
}

// Controls with a font of their own keep it. The others with a child window are told the new one,
// and the repaint takes care of what the form draws itself.
void TForm::SetFont(const kit::Font& font) {
    native_->font = font;
    for (TControl* c : native_->controls)
        if (auto* w = dynamic_cast<win32::WindowedNative*>(&c->native()); w && !w->font)
            w->ApplyFont();
    InvalidateRect(native_->hwnd, nullptr, FALSE);
}

void TForm::SetSpokenDescription(const kit::Text& description) {
    native_->spokenDescription = description;
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, native_->hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void TForm::DoCreate() {
    // Without a handler nothing happens. An exception from it goes to Guarded, so DoCreate returns
    // normally.
    if (OnCreate)
        win32::Guarded([this] { OnCreate(this); });
}
