// The native part of each kind of control. Pictures and labels are painted
// by their form; buttons, the edit and the memo are the system's own child
// windows, subclassed for what the layout asks beyond their defaults.
#pragma once

#include "Native.h"

#include <commctrl.h>

#include <optional>

namespace win32 {

struct ImageNative final : TControl::Native {
    // The picture as set, until something draws on it.
    std::optional<kit::PreparedPicture> prepared;
    // The control's own pixels (straight ARGB32), made when it is drawn on.
    std::shared_ptr<std::vector<uint32_t>> own;
    kit::Size ownSize{0, 0};
    // A new white bitmap of this size, not made until it is needed.
    kit::Size blank{0, 0};
    bool autoSize = false, stretch = false, transparent = false;

    // What is drawn, at the layout's scale: prepared beforehand where it
    // fits the way the control shows it, else made when the picture changed.
    kit::Bitmap shown;
    bool showsPrepared = false;
    std::shared_ptr<Surface> surface;
    int surfaceScale = 0;

    kit::Size PictureSize() const;
    // The picture's own pixels, straight ARGB32, row by row.
    std::vector<uint32_t> Pixels() const;
    // The control's own pixels, made from the picture first.
    std::vector<uint32_t>& OwnPixels();
    void PictureChanged();
    void Paint(HDC dc, int scale) override;
    // The size the picture is drawn at.
    kit::Size Target() const;
    void Placed(const kit::Rect& before, bool wasVisible) override;
    void Rescaled() override { surface.reset(); }
    long Role() const override;
    bool Spoken() const override { return !spokenName.empty(); }

private:
    // Makes what is drawn from the picture, its size and the way it is shown.
    void Prepare();
    bool Covers(kit::Size shown, kit::Size target) const;
};

struct LabelNative final : TControl::Native {
    std::wstring caption;
    std::optional<kit::Font> font; // none: the form's
    kit::HAlign alignment = kit::HAlign::Left;
    kit::VAlign layout = kit::VAlign::Top;
    bool transparent = false;
    bool autoSize = false;

    const kit::Font& FontUsed() const;
    // Sizes the label to its text where it follows the text.
    void Fit();
    void Paint(HDC dc, int scale) override;
    void Rescaled() override { Fit(); }
    long Role() const override;
    kit::Text SpokenName() const override;
};

// A control with a child window of the system's own class.
struct WindowedNative : TControl::Native {
    HWND hwnd = nullptr;
    bool tabStop = true;
    int tabOrder = -1;
    std::optional<kit::Font> font; // none: the form's

    ~WindowedNative() override;
    HWND Window() const override { return hwnd; }
    // Makes the child window of the class with the style, subclassed.
    void Create(const wchar_t* className, DWORD style, DWORD exStyle, const std::wstring& text);
    void Placed(const kit::Rect& before, bool wasVisible) override;
    void Rescaled() override;
    void ApplyFont();
    // Messages of the child window; `next` is the class's own handling.
    virtual LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Next(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Subclass(HWND, UINT, WPARAM, LPARAM);
    WNDPROC classProcedure_ = nullptr;
};

struct ButtonNative : WindowedNative {
    std::wstring caption;
    // The click handler of the control.
    void Click();
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    long Role() const override;
    kit::Text SpokenName() const override;
};

struct BitBtnNative final : ButtonNative {
    kit::Bitmap glyph;
    std::shared_ptr<Surface> glyphSurface;
    int glyphScale = 0;
    // Paints the owner-drawn face: the classic bevel, the glyph and, while
    // the button has the focus, the dotted focus rectangle.
    void Draw(const DRAWITEMSTRUCT& item);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Rescaled() override;
};

struct EditNative final : WindowedNative {
    long Role() const override;
};

struct MemoNative final : WindowedNative {
    // Laid out when the memo is first shown, not while the window is being
    // built: it starts hidden, and most games never show it.
    std::wstring pendingText;
    bool textPending = false;
    void Placed(const kit::Rect& before, bool wasVisible) override;
    long Role() const override;
};

// A font of the layout at the scale, made once and kept.
HFONT FontAt(const kit::Font& font, int scale);

// The rows of a font's text cell above and below the baseline (Fonts.cpp).
struct TextCell {
    int ascent, descent;
};
TextCell CellOf(HDC dc);

} // namespace win32
