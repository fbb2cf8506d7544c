// The list of shipped pictures and their BMP encoding.
#include "Art.h"

#include <QBuffer>
#include <QImageWriter>

QImage NewPicture(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    return image;
}

std::vector<NamedPicture> AllPictures() {
    return {
        {"Image3.bmp", DrawBackground(), false},
        {"Image1.bmp", DrawBoardGrid(), true},
        {"Image5.bmp", DrawGoalGrid(), true},
        {"Image4.bmp", DrawBanner(), false},
        {"Waku.bmp", DrawFrame(), true},
        {"Koma1.bmp", DrawPiece(64, false), true},
        {"Koma2.bmp", DrawPiece(64, true), true},
        {"Koma1s.bmp", DrawPiece(36, false), true},
        {"Koma2s.bmp", DrawPiece(36, true), true},
        {"BotLeft.bmp", DrawGlyph(Glyph::ArrowLeft), true},
        {"BitBtn1.bmp", DrawGlyph(Glyph::ArrowRight), true},
        {"BitBtn2.bmp", DrawGlyph(Glyph::ArrowDown), true},
        {"BitBtn3.bmp", DrawGlyph(Glyph::ArrowUp), true},
        {"BitBtn4.bmp", DrawGlyph(Glyph::TurnCcw), true},
        {"BitBtn5.bmp", DrawGlyph(Glyph::TurnCw), true},
    };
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
