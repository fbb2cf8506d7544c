/*
 * Wraps a child window of the form in a control object by replacing its window procedure. Once
 * Create has run, messages reach Subclass, which finds the object through ControlOf and hands them
 * to Message; what Message does not answer itself goes through Next to the class's own procedure.
 * Position, visibility and font follow the form's state through Placed and Rescaled.
 */
#include "Accessible.h"
#include "Controls.h"

namespace win32 {

WindowedNative::~WindowedNative() {
    if (!hwnd)
        return;
    // The class procedure goes back first: DestroyWindow still sends messages, and Subclass would
    // look up a control that is no longer attached.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProcedure_));
    SetControlOf(hwnd, nullptr);
    if (form && form->native().lastFocus == hwnd)
        form->native().lastFocus = nullptr;
    DestroyWindow(hwnd);
}

void WindowedNative::Create(const wchar_t* className, DWORD style, DWORD exStyle,
                            const std::wstring& text) {
    TForm::Native& f = form->native();
    // The window starts with no size; Placed sets its bounds. For a child window the menu argument
    // is its identifier, so index 0 gives 1.
    hwnd = CreateWindowExW(exStyle, className, text.c_str(),
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, f.hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(index + 1)),
                           GetModuleHandleW(nullptr), nullptr);
    // Must come before the procedure is replaced, since Subclass uses the result of ControlOf
    // without a null test.
    SetControlOf(hwnd, this);
    // Subclassed by the window procedure itself: comctl32's subclassing
    // would load that library for every start.
    classProcedure_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    // Among the windowed controls a later one lies above an earlier one.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ApplyFont();
}

void WindowedNative::Placed(const kit::Rect&, bool wasVisible) {
    const RECT r = DeviceRect();
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (visible != wasVisible)
        flags |= visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    // Keys must not go on to a hidden window: the focus moves on first.
    if (!visible && GetFocus() == hwnd)
        form->native().SelectNext(hwnd, true, true);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    form->native().UpdateHint(*this);
}

void WindowedNative::Rescaled() {
    ApplyFont();
    // Passing the current visibility as the old one means neither show nor hide is requested.
    Placed(bounds, visible);
}

void WindowedNative::ApplyFont() {
    const TForm::Native& f = form->native();
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontAt(font ? *font : f.font, f.scale)),
                 TRUE);
}

LRESULT WindowedNative::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        form->native().lastFocus = hwnd;
        break;
    case WM_MOUSEMOVE:
        if (!hint.empty() && !form->native().tooltip) {
            const MSG first{hwnd, message, wParam, lParam, DWORD(GetMessageTime()), {}};
            form->native().EnsureTooltip(&first);
        }
        break;
    case WM_GETOBJECT:
        // Zero means the request was not answered here, so it goes on to the class procedure.
        if (LRESULT r = AnswerObjectRequest(*this, wParam, lParam))
            return r;
        break;
    case WM_UPDATEUISTATE:
        // The focus is always shown, however the control got it, not only
        // after the keyboard was used.
        if (LOWORD(wParam) != UIS_CLEAR && (HIWORD(wParam) & UISF_HIDEFOCUS))
            wParam = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS);
        break;
    default:
        break;
    }
    return Next(message, wParam, lParam);
}

LRESULT WindowedNative::Next(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(classProcedure_, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WindowedNative::Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<WindowedNative*>(ControlOf(hwnd));
    return self->Message(message, wParam, lParam);
}

} // namespace win32
