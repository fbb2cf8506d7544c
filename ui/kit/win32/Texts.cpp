/*
 * Fills the single-line and multi-line text controls, both built on the system's EDIT window. A
 * memo that is not visible stores its text in SetLines, and MemoNative::Placed hands it to the
 * window once the memo is visible.
 */
#include "Controls.h"

#include <oleacc.h>

namespace win32 {

long EditNative::Role() const {
    return ROLE_SYSTEM_TEXT;
}

long MemoNative::Role() const {
    return ROLE_SYSTEM_TEXT;
}

void MemoNative::Placed(const kit::Rect& before, bool wasVisible) {
    // The flag, not the string, tells that text is waiting, so an empty text set while hidden
    // still clears the old one.
    if (visible && textPending) {
        textPending = false;
        SetWindowTextW(hwnd, pendingText.c_str());
        pendingText.clear();
    }
    WindowedNative::Placed(before, wasVisible);
}

} // namespace win32

// The sunken border of the classic edit.
TEdit::TEdit(TForm& owner) : TWinControl(owner, std::make_unique<win32::EditNative>()) {
    static_cast<win32::EditNative&>(native()).Create(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL,
                                                     WS_EX_CLIENTEDGE, {});
}

void TEdit::SetText(const kit::Text& text) {
    HWND hwnd = native().Window();
    SetWindowTextW(hwnd, win32::Wide(text).c_str());
    // Puts the caret at the start and scrolls there, so a long text shows its beginning.
    SendMessageW(hwnd, EM_SETSEL, 0, 0);
    SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
}

void TEdit::SetReadOnly(bool on) {
    SendMessageW(native().Window(), EM_SETREADONLY, on, 0);
}

// No horizontal scrolling: the lines wrap at the memo's width.
TMemo::TMemo(TForm& owner) : TWinControl(owner, std::make_unique<win32::MemoNative>()) {
    static_cast<win32::MemoNative&>(native()).Create(
        L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE, {});
}

void TMemo::SetLines(const std::vector<kit::Text>& lines) {
    std::wstring text;
    // The break goes between lines only: "a" and "b" give "a\r\nb", with none at the end.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += L"\r\n";
        text += win32::Wide(lines[i]);
    }
    auto& n = static_cast<win32::MemoNative&>(native());
    if (n.visible) {
        SetWindowTextW(n.hwnd, text.c_str());
    } else {
        // A later call while still hidden replaces this text, so only the last one reaches the
        // window.
        n.pendingText = std::move(text);
        n.textPending = true;
    }
}

void TMemo::SetReadOnly(bool on) {
    SendMessageW(native().Window(), EM_SETREADONLY, on, 0);
}
