#include "Fonts.h"

#include "Controls.h"

#include <cmath>

namespace win32 {

const ShippedFont ShippedFonts[2] = {
    {L"ＭＳ Ｐゴシック", L"ipagp.ttf", L"IPAPGothic"},
    {L"ＭＳ ゴシック", L"ipag.ttf", L"IPAGothic"},
};

namespace {

// The layout's families: their own names (Windows knows them by the
// Japanese and the English one), what stands in for them nearest first
// where neither they nor the shipped fonts are there (IPA's were made to
// match their metrics; a Windows without them mostly has Meiryo or Yu
// Gothic), and the English name a player can look for.
struct Family {
    const wchar_t* layout;
    const wchar_t* names[2];
    const wchar_t* nearest[6];
    bool fixedPitch;
    const char* english;
};
const Family Families[] = {
    {L"ＭＳ Ｐゴシック",
     {L"ＭＳ Ｐゴシック", L"MS PGothic"},
     {L"IPAPGothic", L"Meiryo UI", L"Meiryo", L"Yu Gothic UI", L"Yu Gothic", L"MS UI Gothic"},
     false,
     "MS PGothic"},
    {L"ＭＳ ゴシック",
     {L"ＭＳ ゴシック", L"MS Gothic"},
     {L"IPAGothic", L"BIZ UDGothic", L"Meiryo", L"Yu Gothic", L"MS UI Gothic", nullptr},
     true,
     "MS Gothic"},
};

// What the window writes: its counters, units, the button's caption and
// the memo's kana and kanji.
const wchar_t* const Probe = L"0123456789/面手ﾄﾞｷｭﾒﾝﾄのON/OFF動作環境";

class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() { ReleaseDC(nullptr, dc_); }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

bool Installed(const wchar_t* name) {
    ScreenDC dc;
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, name, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(
        dc, &query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

HFONT Make(const std::wstring& face, int height) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// Whether the installed face draws every character of the probe.
bool HasGlyphs(const wchar_t* face) {
    ScreenDC dc;
    HFONT font = Make(face, -12);
    const HGDIOBJ previous = SelectObject(dc, font);
    const int n = lstrlenW(Probe);
    std::vector<WORD> glyphs(std::size_t(n), 0);
    const DWORD got = GetGlyphIndicesW(dc, Probe, n, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    DeleteObject(font);
    if (got == GDI_ERROR)
        return false;
    for (WORD g : glyphs)
        if (g == 0xFFFF)
            return false;
    return true;
}

bool Usable(const wchar_t* face) {
    return face && Installed(face) && HasGlyphs(face);
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring ProgramFile() {
    const std::wstring folder = ProgramFolder();
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path.substr(folder.size());
}

// Loads the shipped font for this process only; true where it is there.
bool LoadShipped(const ShippedFont& font) {
    const std::wstring path = ProgramFolder() + font.file;
    return AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) > 0 && Usable(font.family);
}

// A Japanese face of the pitch wanted, else of any pitch.
std::wstring AnyJapanese(bool fixedPitch) {
    ScreenDC dc;
    LOGFONTW query{};
    query.lfCharSet = SHIFTJIS_CHARSET;
    struct Found {
        std::vector<std::wstring> pitched, other;
        bool fixed;
    } found{{}, {}, fixedPitch};
    EnumFontFamiliesExW(
        dc, &query,
        [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
            auto& f = *reinterpret_cast<Found*>(data);
            // Vertical faces ("@...") and bitmap fonts do not serve.
            if (lf->lfFaceName[0] == L'@' || !(type & TRUETYPE_FONTTYPE))
                return 1;
            const bool fixed = (lf->lfPitchAndFamily & 0x3) == FIXED_PITCH;
            (fixed == f.fixed ? f.pitched : f.other).push_back(lf->lfFaceName);
            return 1;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    for (const auto* list : {&found.pitched, &found.other})
        for (const std::wstring& face : *list)
            if (HasGlyphs(face.c_str()))
                return face;
    return {};
}

FontChoice Choose(const Family& family) {
    for (const wchar_t* name : family.names)
        if (Usable(name))
            return {name, FontSource::Installed};
    for (const ShippedFont& shipped : ShippedFonts)
        if (lstrcmpW(shipped.layoutFamily, family.layout) == 0 && LoadShipped(shipped))
            return {shipped.family, FontSource::Shipped};
    for (const wchar_t* name : family.nearest)
        if (Usable(name))
            return {name, FontSource::Nearest};
    if (std::wstring face = AnyJapanese(family.fixedPitch); !face.empty())
        return {face, FontSource::Nearest};
    return {family.layout, FontSource::Missing};
}

// A Windows player never sees a line on stderr: one box says which fonts
// to install. In English: without a Japanese font a Japanese text would
// show as boxes, here too.
void ReportMissing(const std::vector<const Family*>& missing) {
    std::string fonts, files;
    for (const Family* f : missing) {
        for (const ShippedFont& shipped : ShippedFonts) {
            if (lstrcmpW(shipped.layoutFamily, f->layout) != 0)
                continue;
            fonts += std::string(fonts.empty() ? "" : " and ") + f->english;
            files += (files.empty() ? "" : " and ") + Narrow(shipped.file);
        }
    }
    const std::wstring program = ProgramFile();
    const std::string text =
        "The Japanese font" + std::string(missing.size() > 1 ? "s " : " ") + fonts +
        (missing.size() > 1 ? " are" : " is") +
        " not installed, and no other Japanese font is there either, so the window's texts "
        "show as boxes.\n\nInstall Windows' Japanese Supplemental Fonts (Settings > Apps > "
        "Optional features > Add a feature), or put " +
        files + ", which come with the game, back beside " + Narrow(program) + ".";
    MessageBoxW(nullptr, Wide(text).c_str(), program.c_str(), MB_OK | MB_ICONWARNING);
}

struct Choices {
    std::map<std::wstring, FontChoice> byFamily;
};

const Choices& AllChoices() {
    static const Choices choices = [] {
        Choices c;
        std::vector<const Family*> missing;
        for (const Family& f : Families) {
            FontChoice choice = Choose(f);
            if (choice.source == FontSource::Missing)
                missing.push_back(&f);
            c.byFamily.emplace(f.layout, std::move(choice));
        }
        if (!missing.empty())
            ReportMissing(missing);
        return c;
    }();
    return choices;
}

} // namespace

const FontChoice& ChooseFont(const std::wstring& layoutFamily) {
    const Choices& all = AllChoices();
    if (auto it = all.byFamily.find(layoutFamily); it != all.byFamily.end())
        return it->second;
    // A family the layout does not name: as it is, GDI finds the nearest.
    static std::map<std::wstring, FontChoice> others;
    return others.try_emplace(layoutFamily, FontChoice{layoutFamily, FontSource::Installed})
        .first->second;
}

HFONT FontAt(const kit::Font& font, int scale) {
    static std::map<std::pair<std::wstring, int>, HFONT> made;
    const std::wstring family = Wide(font.name ? font.name : "");
    const int height = font.height * scale;
    const auto key = std::make_pair(family, height);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    HFONT f = Make(ChooseFont(family).family, height);
    made.emplace(key, f);
    return f;
}

// From the font's horizontal header, the metrics the layout's Japanese
// fonts were made with (ascent plus descent = the character height; the
// IPA fonts' Windows metrics reach lower): the ascent rounded up and the
// descent down, so the cell keeps its height and glyphs up to the ascent
// their tops. Else the system's metrics.
TextCell CellOf(HDC dc) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const DWORD hhea = 0x61656868, head = 0x64616568; // "hhea", "head", as GDI takes tags
    unsigned char h[4] = {}, u[2] = {};
    if (GetFontData(dc, hhea, 4, h, 4) == 4 && GetFontData(dc, head, 18, u, 2) == 2) {
        const int unitsPerEm = (u[0] << 8) | u[1];
        const auto ascender = int16_t((h[0] << 8) | h[1]);
        const auto descender = int16_t((h[2] << 8) | h[3]);
        const double em = tm.tmHeight - tm.tmInternalLeading;
        if (unitsPerEm > 0 && em > 0) {
            const double scale = em / unitsPerEm;
            constexpr double slack = 1.0 / 64; // a font's rounding, not a pixel
            return {int(std::ceil(ascender * scale - slack)),
                    int(std::floor(-descender * scale + slack))};
        }
    }
    return {int(tm.tmAscent), int(tm.tmDescent)};
}

} // namespace win32
