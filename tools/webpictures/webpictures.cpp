// Writes the prepared pictures (patamoko-prepare's pixels, as the Linux
// build shows them) for the browser build: each as a PNG file of exactly
// those pixels, read back and compared before it counts, and the table of
// the pictures with their rows as they are but no pixels, which the browser
// build compiles instead of the embedded ones. The browser fetches the
// files; the page lists them for preloading (pictures.txt).
//
// Usage: patamoko-webpictures OUT_DIR
#include "Pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "patamoko-webpictures: %s\n", what.c_str());
    std::exit(1);
}

// The smallest lossless form: grey, or a palette where the picture has few
// colours (a see-through pixel is one of them), else true colour.
QImage Smallest(const QImage& image) {
    QSet<QRgb> colours;
    bool grey = !image.hasAlphaChannel();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            grey = grey && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
            if (colours.size() <= 256)
                colours.insert(c);
        }
    if (grey)
        return image.convertToFormat(QImage::Format_Grayscale8);
    if (colours.size() <= 256) {
        QList<QRgb> table(colours.begin(), colours.end());
        std::sort(table.begin(), table.end());
        return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    }
    return image;
}

// Straight ARGB: the prepared pixels' alpha is 0 or 255 only, so
// premultiplied and straight colours are the same.
QImage Straight(const QImage& image) {
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

// Qt states a physical size (pHYs) in every PNG; the page sizes each
// picture itself, and a browser that took the size from the file would
// scale it.
QByteArray WithoutPhysicalSize(const QByteArray& png) {
    QByteArray out = png.left(8); // the signature
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
        const qsizetype length = (qsizetype(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (png.mid(at + 4, 4) != "pHYs")
            out += png.mid(at, length + 12);
        at += length + 12;
    }
    return out;
}

void WritePng(const QImage& image, const QString& path) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!Smallest(Straight(image)).save(&buffer, "PNG", 0))
        Fail("cannot encode " + path.toStdString());
    QFile f(path);
    const QByteArray bytes = WithoutPhysicalSize(png);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        Fail("cannot write " + path.toStdString());
    f.close();
    // Only pixels that read back the same count as the prepared ones.
    const QImage back(path);
    if (Straight(back.convertToFormat(QImage::Format_ARGB32)) !=
        Straight(image).convertToFormat(QImage::Format_ARGB32))
        Fail(path.toStdString() + " does not read back as the prepared pixels");
}

QImage View(const uint32_t* pixels, int width, int height, bool alpha) {
    return QImage(reinterpret_cast<const uchar*>(pixels), width, height, qsizetype(width) * 4,
                  alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

std::string Quoted(const char* s) {
    return std::string("\"") + s + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        Fail("usage: patamoko-webpictures OUT_DIR");
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out + QStringLiteral("/pictures")))
        Fail("cannot make " + out.toStdString() + "/pictures");

    std::string table = "// Made by patamoko-webpictures from the prepared pictures; do not edit.\n"
                        "// The rows as the Linux build has them, without the pixels: the\n"
                        "// browser fetches those as pictures/<name>.png.\n"
                        "#include \"Pictures.h\"\n\nnamespace pictures {\n\n"
                        "extern const Prepared PreparedPictures[] = {\n";
    std::string list;
    using namespace pictures;
    for (int i = 0; i < PreparedCount; ++i) {
        const Prepared& p = PreparedPictures[i];
        WritePng(View(p.pixels, p.shownWidth, p.shownHeight, p.keyed),
                 out + QStringLiteral("/pictures/") + QString::fromUtf8(p.name) +
                     QStringLiteral(".png"));
        list += std::string("pictures/") + p.name + ".png\n";
        char row[256];
        std::snprintf(row, sizeof row, "    {%s, %s, %d, %d, %s, %d, %d, %d, %d, nullptr},\n",
                      Quoted(p.name).c_str(), Quoted(p.file).c_str(), p.width, p.height,
                      p.keyed ? "true" : "false", p.drawnWidth, p.drawnHeight, p.shownWidth,
                      p.shownHeight);
        table += row;
    }
    table += "};\nextern const int PreparedCount = " + std::to_string(PreparedCount) + ";\n\n";
    table += "extern const IconImage IconImages[] = {\n";
    for (int i = 0; i < IconImageCount; ++i) {
        const IconImage& icon = IconImages[i];
        const std::string file = "icon-" + std::to_string(icon.size) + ".png";
        WritePng(View(icon.pixels, icon.size, icon.size, true),
                 out + QStringLiteral("/pictures/") + QString::fromStdString(file));
        table += "    {" + std::to_string(icon.size) + ", nullptr},\n";
    }
    table += "};\nextern const int IconImageCount = " + std::to_string(IconImageCount) + ";\n";
    table += "extern const char* const IconName = " + Quoted(IconName) + ";\n";
    // The browser draws its buttons' faces itself, and has no BMPs to
    // decode: nothing there asks for a picture's own pixels.
    table += "extern const Bevels PushButtonBevels = {\"\", 0, 0, nullptr, 0, 0u, nullptr, 0};\n";
    table += "\nDecoded Original(const Prepared&) {\n    return {0, 0, nullptr, {}};\n}\n";
    table += "\n} // namespace pictures\n";

    const auto write = [&out](const char* name, const std::string& text) {
        QFile f(out + QLatin1Char('/') + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(text.data(), qint64(text.size())) != qint64(text.size()))
            Fail("cannot write " + f.fileName().toStdString());
    };
    write("pictures.txt", list);
    write("PreparedPictures.cpp", table); // last: the build's output stamp
    return 0;
}
