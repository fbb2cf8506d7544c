#include "Native.h"

#include <cstring>

namespace {

// The layout's two families and, after each, the fonts that stand in for
// it where it is missing, nearest first: IPA's were made to the metrics of
// the Windows ones, then the Japanese fonts of Linux, macOS and Windows.
// The browser takes each character from the first that has it, so no text
// shows as boxes where any Japanese font is installed; none is downloaded.
struct Family {
    const char* layout;
    const char* css;
};
const Family Families[] = {
    {"ＭＳ Ｐゴシック", "\"ＭＳ Ｐゴシック\", \"MS PGothic\", \"IPAPGothic\", \"IPA Pゴシック\", "
                        "\"Noto Sans CJK JP\", \"Hiragino Kaku Gothic ProN\", \"Hiragino Sans\", "
                        "\"Yu Gothic\", \"YuGothic\", \"Meiryo\", sans-serif"},
    {"ＭＳ ゴシック", "\"ＭＳ ゴシック\", \"MS Gothic\", \"IPAGothic\", \"IPAゴシック\", "
                      "\"Noto Sans Mono CJK JP\", \"Osaka-Mono\", \"Hiragino Kaku Gothic ProN\", "
                      "\"Yu Gothic\", \"YuGothic\", \"Meiryo\", monospace"},
};

} // namespace

CssFont ToCss(const kit::Font& font) {
    std::string family =
        font.name ? "\"" + std::string(font.name) + "\", sans-serif" : "sans-serif";
    for (const Family& f : Families)
        if (font.name && std::strcmp(font.name, f.layout) == 0)
            family = f.css;
    // A negative height is the characters' height, the em of a CSS font;
    // a positive one the cell's, which the em is about nine tenths of.
    const int size = font.height < 0 ? -font.height : font.height * 9 / 10;
    const char* colour = font.colour == kit::TextColour::Navy ? "#000080" : "WindowText";
    return {family, size, colour};
}
