// Drawing of every picture of the window and of its icon.
//
// All drawing is plain pixel arithmetic (integers, +-*/ and sqrt on doubles,
// a private PRNG), so the output is the same byte for byte on every run and
// every machine; QPainter is only used for the contact sheet.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

// Small xorshift generator: its sequence is fixed by its seed, unlike
// std::rand or the standard distributions.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [lo, hi), 24 bits of resolution.
    double range(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 8) * (1.0 / 16777216.0);
    }

private:
    std::uint32_t state_;
};

// A new picture stamped with the layout's resolution, 96 dpi, as every
// picture of the window is.
QImage NewPicture(int width, int height, QImage::Format format);

QImage DrawBackground(); // Image3
QImage DrawBoardGrid();  // Image1
QImage DrawGoalGrid();   // Image5
QImage DrawBanner();     // Image4
QImage DrawFrame();      // Waku
QImage DrawPiece(int size, bool special);

enum class Glyph { ArrowLeft, ArrowRight, ArrowDown, ArrowUp, TurnCcw, TurnCw };
QImage DrawGlyph(Glyph glyph);

// The two icon images, 32x32 and 16x16, as Indexed8 images over the standard
// 16-colour palette where index 0 (black) is drawn and every other pixel is
// see-through, and the .ico file built from them.
std::vector<QImage> DrawIconImages();
QByteArray EncodeIcon(const std::vector<QImage>& images);

// The standard 16-colour Windows palette.
QList<QRgb> Vga16Palette();

// The pictures of the manifest that the generator draws, in its order (the
// icon aside); an image is null where no drawing has the picture's name.
struct NamedPicture {
    QString name, file;
    QImage image;
    bool seeThrough; // shown with its key colour left out
};
std::vector<NamedPicture> AllPictures();

// The icon's file, or empty when the generator does not draw it.
QString IconFile();

// Encodes a picture as an uncompressed BMP file.
QByteArray EncodeBmp(const QImage& image);

// All pictures side by side, enlarged and labelled.
QImage DrawContactSheet();
