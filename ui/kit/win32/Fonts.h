// The fonts the layout names, found on this Windows: "ＭＳ Ｐゴシック" and
// "ＭＳ ゴシック" where installed (every Japanese Windows); else the IPA
// Gothic fonts shipped beside the program, loaded for this process only;
// else the nearest Japanese font installed. Where none has the glyphs of
// the window's texts, one message box says which font to install, and the
// program goes on.
#pragma once

#include <string>

namespace win32 {

// How a family of the layout was found.
enum class FontSource { Installed, Shipped, Nearest, Missing };

struct FontChoice {
    std::wstring family; // the face to ask GDI for
    FontSource source;
};

// The family that stands for `layoutFamily` (UTF-16), chosen once per
// process; the first call settles every family of the layout.
const FontChoice& ChooseFont(const std::wstring& layoutFamily);

// The fonts shipped beside the program, as files in its folder.
struct ShippedFont {
    const wchar_t* layoutFamily;
    const wchar_t* file;
    const wchar_t* family;
};
extern const ShippedFont ShippedFonts[2];

} // namespace win32
