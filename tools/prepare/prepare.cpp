// Makes the shipped pictures ready for display at build time, so that the
// game decodes, masks, stretches and converts nothing when it starts: each
// BMP is turned into the pixels the window paints (the key colour made
// see-through where its component draws transparently, enlarged where it
// stretches, in the 32-bit formats the screen's pixmaps use) and the icon
// into its two images, all written into a C++ source as plain arrays. The
// picture buttons' bevels are drawn too, by the style this Qt picks, in
// every state a button can be in: the game draws them from here where its
// style, palette, size and ratio are the same. The window's ground is drawn
// at build time too: the pictures that never move, over the background.
//
// Which pictures, and how each is shown, comes from the picture manifest.
//
// Usage: patamoko-prepare ASSETS_DIR OUT.cpp
#include "KeyColour.h"
#include "Manifest.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using manifest::Kind;

// Made see-through (premultiplied ARGB32) or opaque (RGB32), the glyphs
// as the pictures. A picture shown otherwise than the manifest says still
// works, prepared at run time; the window test tells when that happens.
bool Keyed(const manifest::Picture& e) {
    return e.seeThrough;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "patamoko-prepare: %s\n", what.c_str());
    std::exit(1);
}

// The same steps, in the same order, as a picture control that prepares
// its picture at run time.
QImage Prepare(const QImage& picture, const manifest::Picture& e) {
    QImage img = Keyed(e) ? MaskKeyColour(picture) : picture;
    const QSize size = e.shown.width ? QSize(e.shown.width, e.shown.height) : picture.size();
    if (img.size() != size)
        img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (e.seenWidth)
        img = img.copy(0, 0, e.seenWidth, img.height());
    return img.convertToFormat(Keyed(e) ? QImage::Format_ARGB32_Premultiplied
                                        : QImage::Format_RGB32);
}

// Where the pixels go: what the first frame shows, and what it does not, in
// arrays of their own, each group starting a 64 KiB window of its own (the
// kernel maps a file's pages in such windows around the page a program
// touches), so that showing the first frame touches no page of the rest.
enum class Group { First, Later };

struct Groups {
    std::string first, later;
    std::string& Of(Group g) { return g == Group::First ? first : later; }
};

void WritePixels(Groups& out, Group group, const std::string& symbol, const QImage& img) {
    std::string& to = out.Of(group);
    to += std::string(to.empty() ? "PATAMOKO_WINDOW " : "alignas(16) ") +
          (group == Group::First ? "PATAMOKO_FIRST" : "PATAMOKO_LATER") + " const uint32_t " +
          symbol + "[] = {";
    char word[16];
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x, ++n) {
            std::snprintf(word, sizeof word, "%s0x%x,", n % 12 ? "" : "\n", unsigned(line[x]));
            to += word;
        }
    }
    to += "\n};\n";
}

// The rectangles that hold every pixel of a see-through picture that is
// drawn at all, where a few hold them in a small part of it (the frame's
// rings): bands of rows with as many runs of drawn columns each, the runs
// of one row close to those of the next (runs closer than a few columns
// taken as one). None where that saves little.
std::vector<QRect> InkParts(const QImage& keyed) {
    constexpr int gap = 8;
    using Runs = std::vector<std::pair<int, int>>; // first and last column
    std::vector<QRect> parts;
    Runs band;
    int bandTop = 0;
    for (int y = 0; y <= keyed.height(); ++y) {
        Runs runs;
        if (y < keyed.height()) {
            const auto* line = reinterpret_cast<const uint32_t*>(keyed.constScanLine(y));
            for (int x = 0; x < keyed.width(); ++x) {
                if (!line[x])
                    continue;
                if (!runs.empty() && x - runs.back().second <= gap)
                    runs.back().second = x;
                else
                    runs.emplace_back(x, x);
            }
        }
        bool joins = !runs.empty() && runs.size() == band.size();
        for (std::size_t i = 0; joins && i < runs.size(); ++i)
            joins = runs[i].first <= band[i].second + gap && band[i].first <= runs[i].second + gap;
        if (joins) {
            for (std::size_t i = 0; i < runs.size(); ++i)
                band[i] = {std::min(band[i].first, runs[i].first),
                           std::max(band[i].second, runs[i].second)};
            continue;
        }
        for (const auto& [from, to] : band)
            parts.emplace_back(QPoint(from, bandTop), QPoint(to, y - 1));
        band = runs;
        bandTop = y;
    }
    qint64 area = 0;
    for (const QRect& r : parts)
        area += qint64(r.width()) * r.height();
    if (parts.size() > 8 || 4 * area > qint64(keyed.width()) * keyed.height())
        return {};
    return parts;
}

// The window's ground: the held pictures drawn over the base's prepared
// pixels as the window draws them, in stacking order, where they lie on
// it. Returns the table of what it holds, named `name`.
std::string MakeGround(std::map<std::string, QImage>& shown, const std::string& name) {
    const manifest::Ground& g = manifest::WindowGround;
    QImage& base = shown[g.base];
    if (base.isNull())
        Fail(std::string("the ground's base ") + g.base + " is no picture");
    QPainter p(&base);
    std::string held = "const Held " + name + "[] = {\n";
    for (const manifest::Held& h : g.held) {
        const QImage& picture = shown[h.name];
        if (picture.isNull())
            Fail(std::string("the ground holds ") + h.name + ", which is no picture");
        p.drawImage(QPoint(h.at.left, h.at.top), picture);
        held += "    {" + std::string(h.name) + ", " + std::to_string(h.at.left) + ", " +
                std::to_string(h.at.top) + "},\n";
    }
    p.end();
    return held + "};\n";
}

// A push button as the game makes its picture buttons, with its style's
// option at hand.
class Button final : public QPushButton {
public:
    Button() {
        setAutoDefault(false);
        resize(places::ButtonWidth, places::ButtonHeight);
        ensurePolished();
    }
    QStyleOptionButton Option() const {
        QStyleOptionButton o;
        initStyleOption(&o);
        return o;
    }
};

// The state bits a push button's style option can have but the focus,
// which the buttons draw themselves.
constexpr QStyle::StateFlag BevelStates[] = {
    QStyle::State_Enabled,   QStyle::State_Active, QStyle::State_KeyboardFocusChange,
    QStyle::State_MouseOver, QStyle::State_Sunken, QStyle::State_Raised,
    QStyle::State_On,
};

// Whether a button's first frame may show this look: raised, not under the
// mouse nor pressed.
Group BevelGroup(QStyle::State state) {
    return state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On)
               ? Group::Later
               : Group::First;
}

// Every combination of those states drawn; equal looks written once.
void WriteBevels(Groups& out, std::string& inner, std::string& table) {
    Button button;
    QStyle* style = button.style();
    QStyleOptionButton option = button.Option();
    uint32_t all = 0;
    for (QStyle::StateFlag f : BevelStates)
        all |= f;
    std::vector<QImage> looks;
    std::string states = "const BevelLook BevelLooks[] = {\n";
    const unsigned combinations = 1u << std::size(BevelStates);
    for (unsigned bits = 0; bits < combinations; ++bits) {
        QStyle::State state;
        for (std::size_t i = 0; i < std::size(BevelStates); ++i)
            if (bits & (1u << i))
                state |= BevelStates[i];
        option.state = state;
        option.features = QStyleOptionButton::None;
        QImage look(button.size(), QImage::Format_ARGB32_Premultiplied);
        look.fill(Qt::transparent);
        QPainter p(&look);
        style->drawControl(QStyle::CE_PushButtonBevel, &option, &p, &button);
        p.end();
        std::size_t n = 0;
        while (n < looks.size() && looks[n] != look)
            ++n;
        if (n == looks.size()) {
            looks.push_back(look);
            WritePixels(out, BevelGroup(state), "Bevel" + std::to_string(n), look);
        }
        states +=
            "    {" + std::to_string(uint32_t(state)) + "u, Bevel" + std::to_string(n) + "},\n";
    }
    states += "};\n";
    std::string palette = "const uint32_t BevelPalette[] = {";
    int pairs = 0;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r, ++pairs) {
            const QBrush& b = option.palette.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r));
            palette += (pairs % 4 ? " " : "\n") + std::to_string(int(b.style())) + ", 0x" +
                       QString::number(b.color().rgba(), 16).toStdString() + "u,";
        }
    }
    inner += palette + "\n};\n" + states;
    table += "extern const Bevels PushButtonBevels = {\"" + style->name().toStdString() + "\", " +
             std::to_string(button.width()) + ", " + std::to_string(button.height()) +
             ", BevelPalette, " + std::to_string(pairs) + ", " + std::to_string(all) +
             "u, BevelLooks, " + std::to_string(combinations) + "};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        Fail("usage: patamoko-prepare ASSETS_DIR OUT.cpp");
    QApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    Groups pixels;
    std::string inner; // the tables inside the unnamed namespace, after the pixels
    std::string table = "extern const Prepared PreparedPictures[] = {\n";
    int prepared = 0;
    const manifest::Picture* icon = nullptr;
    std::map<std::string, QImage> shown, own;
    for (const manifest::Picture& e : manifest::Pictures) {
        if (e.kind == Kind::Icon) {
            icon = &e;
            continue;
        }
        const QString path = dir + QLatin1Char('/') + QLatin1String(e.file);
        const QImage picture(path);
        if (picture.isNull())
            Fail("cannot read " + path.toStdString());
        if (picture.width() != e.size.width || picture.height() != e.size.height)
            Fail(path.toStdString() + " is " + std::to_string(picture.width()) + "x" +
                 std::to_string(picture.height()) + ", not the manifest's " +
                 std::to_string(e.size.width) + "x" + std::to_string(e.size.height));
        own[e.name] = picture;
        shown[e.name] = Prepare(picture, e);
    }
    const std::string held = std::string(manifest::WindowGround.base) + "Held";
    inner += MakeGround(shown, held);
    for (const manifest::Picture& e : manifest::Pictures) {
        if (e.kind == Kind::Icon)
            continue;
        ++prepared;
        const QImage& picture = own[e.name];
        const QImage& img = shown[e.name];
        bool isHeld = false;
        for (const manifest::Held& h : manifest::WindowGround.held)
            isHeld = isHeld || h.name == std::string(e.name);
        // Shown in parts where a few rectangles hold what it draws: the
        // whole is kept, later, for whoever asks for it.
        const std::vector<QRect> parts =
            Keyed(e) && e.kind == Kind::Picture ? InkParts(img) : std::vector<QRect>();
        WritePixels(pixels, isHeld || !parts.empty() ? Group::Later : Group::First, e.name, img);
        std::string partTable = "nullptr, 0";
        if (!parts.empty()) {
            const std::string name = std::string(e.name) + "Parts";
            inner += "const PreparedPart " + name + "[] = {\n";
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const QRect& r = parts[i];
                const std::string symbol = std::string(e.name) + "Part" + std::to_string(i);
                WritePixels(pixels, Group::First, symbol, img.copy(r));
                inner += "    {" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " +
                         std::to_string(r.width()) + ", " + std::to_string(r.height()) + ", " +
                         symbol + "},\n";
            }
            inner += "};\n";
            partTable = name + ", " + std::to_string(parts.size());
        }
        const bool base = e.name == std::string(manifest::WindowGround.base);
        table += "    {\"" + std::string(e.name) + "\", \"" + e.file + "\", " +
                 std::to_string(picture.width()) + ", " + std::to_string(picture.height()) + ", " +
                 (Keyed(e) ? "true" : "false") + ", " + std::to_string(e.Shown().width) + ", " +
                 std::to_string(e.Shown().height) + ", " + std::to_string(img.width()) + ", " +
                 std::to_string(img.height()) + ", " + e.name + ", " +
                 (base ? held + ", " + std::to_string(std::size(manifest::WindowGround.held))
                       : std::string("nullptr, 0")) +
                 ", " + partTable + "},\n";
    }
    table += "};\nextern const int PreparedCount = " + std::to_string(prepared) +
             ";\n\nextern const IconImage IconImages[] = {\n";

    // The icon's images in the file's order, premultiplied as icon pixmaps are.
    if (!icon)
        Fail("the manifest names no icon");
    const QString icoPath = dir + QLatin1Char('/') + QLatin1String(icon->file);
    QImageReader reader(icoPath, "ico");
    const int count = reader.imageCount();
    if (count <= 0)
        Fail("cannot read " + icoPath.toStdString());
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            Fail("cannot reach image " + std::to_string(i) + " of " + icoPath.toStdString());
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.width() != image.height())
            Fail("image " + std::to_string(i) + " of " + icoPath.toStdString() + " is not square");
        const std::string symbol = "Icon" + std::to_string(i);
        WritePixels(pixels, Group::First, symbol, image);
        table += "    {" + std::to_string(image.width()) + ", " + symbol + "},\n";
    }
    table += "};\nextern const int IconImageCount = " + std::to_string(count) +
             ";\nextern const char* const IconName = \"" + icon->file + "\";\n";
    WriteBevels(pixels, inner, table);

    // The groups in ELF sections of their own, each starting a window; the
    // end of the later one too, so that what follows them does not share
    // its last window.
    const std::string out =
        "// Made by patamoko-prepare from the pictures in assets/; do not edit.\n"
        "#include \"Pictures.h\"\n\n#include <cstdint>\n\n"
        "#if defined(__ELF__) && defined(__GNUC__)\n"
        "#define PATAMOKO_FIRST __attribute__((section(\".rodata.patamoko.first\")))\n"
        "#define PATAMOKO_LATER __attribute__((section(\".rodata.patamoko.later\")))\n"
        "#define PATAMOKO_WINDOW alignas(65536)\n"
        "#else\n#define PATAMOKO_FIRST\n#define PATAMOKO_LATER\n#define PATAMOKO_WINDOW "
        "alignas(16)\n"
        "#endif\n\nnamespace pictures {\nnamespace {\n\n" +
        pixels.first + pixels.later +
        "PATAMOKO_WINDOW PATAMOKO_LATER [[maybe_unused, gnu::used]] const uint32_t LaterEnd[] = "
        "{0};\n\n" +
        inner + "\n} // namespace\n\n" + table + "\n} // namespace pictures\n";
    QFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(out.data(), qint64(out.size())) != qint64(out.size()))
        Fail(std::string("cannot write ") + argv[2]);
    return 0;
}
