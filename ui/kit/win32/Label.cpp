#include "Accessible.h"
#include "Controls.h"

#include <oleacc.h>

namespace win32 {

namespace {

// A screen DC with the font selected, for measuring.
class Measure {
public:
    explicit Measure(HFONT font) : dc_(GetDC(nullptr)), previous_(SelectObject(dc_, font)) {}
    ~Measure() {
        SelectObject(dc_, previous_);
        ReleaseDC(nullptr, dc_);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

int Advance(HDC dc, const std::wstring& text) {
    SIZE extent{0, 0};
    if (!text.empty())
        GetTextExtentPoint32W(dc, text.data(), int(text.size()), &extent);
    return extent.cx;
}

} // namespace

const kit::Font& LabelNative::FontUsed() const {
    return font ? *font : form->native().font;
}

void LabelNative::Fit() {
    if (!autoSize)
        return;
    // The text cell, as wide as the text's advance, in the layout's pixels.
    const Measure m(FontAt(FontUsed(), 1));
    const TextCell cell = CellOf(m.dc());
    const kit::Rect before = bounds;
    bounds.right = bounds.left + Advance(m.dc(), caption);
    bounds.bottom = bounds.top + cell.ascent + cell.descent;
    if (bounds != before)
        Placed(before, visible);
}

// The line in its box as the old platform laid it out: by the text cell,
// flush with the box's left, centre or right and its top, middle or bottom,
// clipped to the box.
void LabelNative::Paint(HDC dc, int scale) {
    RECT box = DeviceRect();
    HFONT f = FontAt(FontUsed(), scale);
    const HGDIOBJ previous = SelectObject(dc, f);
    const TextCell cell = CellOf(dc);
    const int advance = Advance(dc, caption);
    if (autoSize) {
        // Measured at this scale: the enlarged font need not be exactly
        // `scale` times as wide.
        box.right = std::max(box.right, LONG(box.left + advance));
        box.bottom = std::max(box.bottom, LONG(box.top + cell.ascent + cell.descent));
    }
    const int width = box.right - box.left, height = box.bottom - box.top;
    const int x = alignment == kit::HAlign::Right    ? box.right - advance
                  : alignment == kit::HAlign::Center ? box.left + (width - advance) / 2
                                                     : box.left;
    const int rows = cell.ascent + cell.descent;
    const int top = layout == kit::VAlign::Bottom   ? box.bottom - rows
                    : layout == kit::VAlign::Center ? box.top + (height - rows) / 2
                                                    : box.top;
    if (!transparent)
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColourOf(FontUsed().colour));
    const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    ExtTextOutW(dc, x, top + cell.ascent, ETO_CLIPPED, &box, caption.data(), UINT(caption.size()),
                nullptr);
    SetTextAlign(dc, align);
    SelectObject(dc, previous);
}

long LabelNative::Role() const {
    return ROLE_SYSTEM_STATICTEXT;
}

// A label speaks what it shows.
kit::Text LabelNative::SpokenName() const {
    return spokenName.empty() ? Narrow(caption) : spokenName;
}

} // namespace win32

namespace {
win32::LabelNative& Of(const TLabel& label) {
    return static_cast<win32::LabelNative&>(label.native());
}

void Repaint(const TLabel& label) {
    if (label.Visible())
        label.native().form->native().Invalidate(label.native().DeviceRect());
}
} // namespace

TLabel::TLabel(TForm& owner) : TControl(owner, std::make_unique<win32::LabelNative>()) {}

void TLabel::SetCaption(const kit::Text& caption) {
    win32::LabelNative& n = Of(*this);
    const std::wstring text = win32::Wide(caption);
    if (text == n.caption)
        return;
    n.caption = text;
    n.Fit();
    if (n.visible)
        n.form->native().Invalidate(n.DeviceRect());
    if (n.spokenName.empty())
        win32::TellChange(n, EVENT_OBJECT_NAMECHANGE);
}

kit::Text TLabel::Caption() const {
    return win32::Narrow(Of(*this).caption);
}

void TLabel::SetFont(const kit::Font& font) {
    Of(*this).font = font;
    Of(*this).Fit();
    Repaint(*this);
}

void TLabel::SetAlignment(kit::HAlign alignment) {
    Of(*this).alignment = alignment;
    Repaint(*this);
}

void TLabel::SetLayout(kit::VAlign layout) {
    Of(*this).layout = layout;
    Repaint(*this);
}

void TLabel::SetTransparent(bool on) {
    Of(*this).transparent = on;
    Repaint(*this);
}

void TLabel::SetAutoSize(bool on) {
    Of(*this).autoSize = on;
    Of(*this).Fit();
}
