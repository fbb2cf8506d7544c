// Which drawing makes which picture of the manifest, and their BMP encoding.
#include "Art.h"

#include "Manifest.h"

#include <QBuffer>
#include <QImageWriter>

#include <string_view>

QImage NewPicture(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    return image;
}

namespace {

// The drawing of a picture of the manifest, by its name; null for none.
// The pieces are drawn at the manifest's size, the others at their own.
QImage Draw(const manifest::Picture& p) {
    const std::string_view name = p.name;
    if (name == "Image3")
        return DrawBackground();
    if (name == "Image1")
        return DrawBoardGrid();
    if (name == "Image5")
        return DrawGoalGrid();
    if (name == "Image4")
        return DrawBanner();
    if (name == "Waku")
        return DrawFrame();
    if (name == "Koma1" || name == "Koma1s")
        return DrawPiece(p.size.width, false);
    if (name == "Koma2" || name == "Koma2s")
        return DrawPiece(p.size.width, true);
    if (name == "BotLeft")
        return DrawGlyph(Glyph::ArrowLeft);
    if (name == "BitBtn1")
        return DrawGlyph(Glyph::ArrowRight);
    if (name == "BitBtn2")
        return DrawGlyph(Glyph::ArrowDown);
    if (name == "BitBtn3")
        return DrawGlyph(Glyph::ArrowUp);
    if (name == "BitBtn4")
        return DrawGlyph(Glyph::TurnCcw);
    if (name == "BitBtn5")
        return DrawGlyph(Glyph::TurnCw);
    return {};
}

} // namespace

std::vector<NamedPicture> AllPictures() {
    std::vector<NamedPicture> all;
    for (const manifest::Picture& p : manifest::Pictures) {
        if (!p.generated || p.kind == manifest::Kind::Icon)
            continue;
        all.push_back({QLatin1String(p.name), QLatin1String(p.file), Draw(p), p.seeThrough});
    }
    return all;
}

QString IconFile() {
    constexpr const manifest::Picture& icon = manifest::Icon();
    return icon.generated ? QLatin1String(icon.file) : QString();
}

QByteArray EncodeBmp(const QImage& image) {
    // Qt's BMP writer picks the depth from the image: 24 bits for RGB32,
    // 8 bits for an indexed image and 4 bits when it has at most 16 colours.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        return {};
    return bytes;
}
