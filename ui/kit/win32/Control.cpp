/*
 * Turns changes to a control into what the user sees and hears. The setters write the control's
 * Native and then pass the change on: Placed has the form repaint and refresh the hint, and
 * TellChange reports the spoken texts. Bounds are kept in layout pixels and become device pixels
 * in DeviceRect. The helpers at the top convert text between UTF-8 and UTF-16, keep a handler's
 * exceptions from escaping and tie a window handle to its control.
 */
#include "Accessible.h"
#include "Controls.h"

#include <oleacc.h>

namespace win32 {

std::wstring Wide(const kit::Text& text) {
    // The conversion fails for a length of 0, so empty text returns first. The first call below
    // only counts: the two UTF-8 bytes of é give n = 1, without a terminator because the length is
    // passed.
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

kit::Text Narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Runs an event handler so that its exception does not unwind through the system code that called
// the window procedure. Something thrown that is no std::exception is shown with an empty text.
void Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        if (Application)
            Application->ShowException(e);
    } catch (...) {
        if (Application)
            Application->ShowException(kit::Text());
    }
}

COLORREF ColourOf(kit::TextColour colour) {
    return colour == kit::TextColour::Navy ? RGB(0x00, 0x00, 0x80) : GetSysColor(COLOR_WINDOWTEXT);
}

namespace {
const wchar_t* const ControlProperty = L"patamoko.control";
} // namespace

TControl::Native* ControlOf(HWND hwnd) {
    return hwnd ? static_cast<TControl::Native*>(GetPropW(hwnd, ControlProperty)) : nullptr;
}

void SetControlOf(HWND hwnd, TControl::Native* control) {
    if (control)
        SetPropW(hwnd, ControlProperty, control);
    else
        RemovePropW(hwnd, ControlProperty);
}

} // namespace win32

RECT TControl::Native::DeviceRect() const {
    return win32::Scaled(bounds, form ? form->native().scale : 1);
}

// SetBounds passes the old rectangle with the present visibility, SetVisible the present rectangle
// with the old visibility. So moving a visible control repaints two places, showing or hiding it
// one.
void TControl::Native::Placed(const kit::Rect& before, bool wasVisible) {
    // A windowless control: the form repaints where it was and where it is.
    TForm::Native& f = form->native();
    if (wasVisible)
        f.Invalidate(win32::Scaled(before, f.scale));
    if (visible)
        f.Invalidate(DeviceRect());
    f.UpdateHint(*this);
}

// The index is taken before the control is added, so it equals its place in the list, 0 for the
// first. The form's destructor deletes what the list holds, so a control must be made with new.
TControl::TControl(TForm& owner, std::unique_ptr<Native> native) : native_(std::move(native)) {
    TForm::Native& f = *owner.native_;
    native_->form = &owner;
    native_->self = this;
    native_->index = int(f.controls.size());
    f.controls.push_back(this);
}

TControl::~TControl() = default;

void TControl::SetName(const kit::Text& name) {
    native_->name = name;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const kit::Rect before = native_->bounds;
    native_->bounds = {left, top, left + width, top + height};
    if (native_->bounds != before)
        native_->Placed(before, native_->visible);
}

void TControl::SetLeft(int left) {
    SetBounds(left, Top(), Width(), Height());
}

void TControl::SetTop(int top) {
    SetBounds(Left(), top, Width(), Height());
}

void TControl::SetHeight(int height) {
    SetBounds(Left(), Top(), Width(), height);
}

void TControl::SetVisible(bool visible) {
    if (visible == native_->visible)
        return;
    native_->visible = visible;
    native_->Placed(native_->bounds, !visible);
}

int TControl::Left() const {
    return native_->bounds.left;
}
int TControl::Top() const {
    return native_->bounds.top;
}
int TControl::Width() const {
    return native_->bounds.Width();
}
int TControl::Height() const {
    return native_->bounds.Height();
}
bool TControl::Visible() const {
    return native_->visible;
}

void TControl::SetHint(const kit::Text& hint) {
    native_->hint = hint;
    native_->form->native().UpdateHint(*native_);
}

void TControl::SetSpokenName(const kit::Text& name) {
    native_->spokenName = name;
    win32::TellChange(*native_, EVENT_OBJECT_NAMECHANGE);
}

void TControl::SetSpokenDescription(const kit::Text& description) {
    if (description == native_->spokenDescription)
        return;
    native_->spokenDescription = description;
    win32::TellChange(*native_, EVENT_OBJECT_DESCRIPTIONCHANGE);
}

// Reports the text even when it is the same as before, which SetSpokenDescription does not.
void TControl::TellSpokenDescription(const kit::Text& description) {
    native_->spokenDescription = description;
    win32::TellChange(*native_, EVENT_OBJECT_DESCRIPTIONCHANGE);
}

void TWinControl::SetTabStop(bool on) {
    auto& n = static_cast<win32::WindowedNative&>(native());
    // SelectNext goes by this flag, the system by the style bit, so both change together.
    n.tabStop = on;
    const LONG_PTR style = GetWindowLongPtrW(n.hwnd, GWL_STYLE);
    SetWindowLongPtrW(n.hwnd, GWL_STYLE, on ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
}

void TWinControl::SetTabOrder(int order) {
    static_cast<win32::WindowedNative&>(native()).tabOrder = order;
}
