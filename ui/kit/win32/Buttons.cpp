#include "Controls.h"

#include <oleacc.h>

namespace win32 {

namespace {

kit::ShiftState HeldModifiers() {
    return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

} // namespace

void ButtonNative::Click() {
    auto* button = static_cast<TButton*>(self);
    if (button->OnClick)
        Guarded([button] { button->OnClick(button); });
}

LRESULT ButtonNative::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_RETURN:
            // Enter clicks on its press, unless Shift or Ctrl is held (Alt
            // makes it a system key, which never comes here).
            if (GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
                Click();
                return 0;
            }
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // No game keys: the focus moves through the keyboard order, to
            // every control that can take it, tab stop or not.
            form->native().SelectNext(hwnd, wParam == VK_RIGHT || wParam == VK_DOWN, false);
            return 0;
        default:
            break;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click is a press of its own.
        message = WM_LBUTTONDOWN;
        break;
    default:
        break;
    }
    return WindowedNative::Message(message, wParam, lParam);
}

long ButtonNative::Role() const {
    return ROLE_SYSTEM_PUSHBUTTON;
}

kit::Text ButtonNative::SpokenName() const {
    return spokenName.empty() ? Narrow(caption) : spokenName;
}

LRESULT BitBtnNative::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        // Windows sends one release for a held key, however long it repeats.
        auto* button = static_cast<TBitBtn*>(self);
        uint16_t key = static_cast<uint16_t>(wParam);
        if (button->OnKeyUp) {
            const kit::ShiftState shift = HeldModifiers();
            Guarded([&] { button->OnKeyUp(button, key, shift); });
        }
        // A handler that takes the key (sets it to 0) ends its handling.
        if (key == 0)
            return 0;
        wParam = key;
    }
    return ButtonNative::Message(message, wParam, lParam);
}

void BitBtnNative::Rescaled() {
    glyphSurface.reset();
    ButtonNative::Rescaled();
}

void BitBtnNative::Draw(const DRAWITEMSTRUCT& item) {
    const int scale = form->native().scale;
    HDC dc = item.hDC;
    RECT face = item.rcItem;
    const bool pushed = item.itemState & ODS_SELECTED;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    if (glyph.pixels) {
        if (!glyphSurface || glyphScale != scale) {
            glyphSurface = SurfaceFor(glyph, scale);
            glyphScale = scale;
        }
        // Centred on the face; a pushed face moves it down and right.
        const int w = glyphSurface->Width(), h = glyphSurface->Height();
        const int shift = pushed ? scale : 0;
        const int x = item.rcItem.left + (item.rcItem.right - item.rcItem.left - w) / 2 + shift;
        const int y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - h) / 2 + shift;
        glyphSurface->Draw(dc, x, y, w, h);
    }
    // The focus is shown however the button got it: ODS_NOFOCUSRECT, the
    // system's hint that the keyboard was not used yet, is not followed.
    if (item.itemState & ODS_FOCUS) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4 * scale, -4 * scale);
        DrawFocusRect(dc, &focus);
    }
}

} // namespace win32

TButton::TButton(TForm& owner) : TButton(owner, std::make_unique<win32::ButtonNative>()) {
    static_cast<win32::ButtonNative&>(native()).Create(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0,
                                                       {});
}

TButton::TButton(TForm& owner, std::unique_ptr<Native> native)
    : TWinControl(owner, std::move(native)) {}

void TButton::SetCaption(const kit::Text& caption) {
    auto& n = static_cast<win32::ButtonNative&>(native());
    n.caption = win32::Wide(caption);
    SetWindowTextW(n.hwnd, n.caption.c_str());
}

void TButton::SetFont(const kit::Font& font) {
    auto& n = static_cast<win32::ButtonNative&>(native());
    n.font = font;
    n.ApplyFont();
}

TBitBtn::TBitBtn(TForm& owner) : TButton(owner, std::make_unique<win32::BitBtnNative>()) {
    static_cast<win32::BitBtnNative&>(native()).Create(L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0, {});
}

void TBitBtn::SetGlyph(const kit::Bitmap& glyph) {
    auto& n = static_cast<win32::BitBtnNative&>(native());
    n.glyph = glyph;
    n.glyphSurface.reset();
    InvalidateRect(n.hwnd, nullptr, FALSE);
}

// The system draws the classic face itself.
void TBitBtn::SetPreparedBevels(const kit::PreparedBevels*) {}
