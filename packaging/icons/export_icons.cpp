// Writes the icon theme's PNG files from the one .ico of the game: each of
// its own images as it is, and every larger size as a nearest-neighbour
// enlargement of the biggest own image that divides it, so that the
// one-pixel lines stay sharp instead of being smoothed into grey.
//
// Usage: patamoko-icons ICO OUTDIR NAME SIZE...
// writes OUTDIR/<SIZE>x<SIZE>/apps/NAME.png for each SIZE.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "patamoko-icons: %s\n", qPrintable(message));
    std::exit(1);
}

QImage Enlarge(const QImage& source, int size) {
    const int factor = size / source.width();
    QImage out(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out.setPixel(x, y, source.pixel(x / factor, y / factor));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        Fail(QStringLiteral("usage: patamoko-icons ICO OUTDIR NAME SIZE..."));
    const QString icoPath = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);

    QImageReader reader(icoPath, "ico");
    if (!reader.canRead())
        Fail(QStringLiteral("cannot read %1: %2").arg(icoPath, reader.errorString()));
    std::map<int, QImage> own; // square images of the .ico by edge length
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            Fail(QStringLiteral("cannot reach image %1 of %2").arg(i).arg(icoPath));
        const QImage image = reader.read();
        if (image.isNull())
            Fail(QStringLiteral("image %1 of %2: %3").arg(i).arg(icoPath, reader.errorString()));
        if (image.width() == image.height())
            own[image.width()] = image.convertToFormat(QImage::Format_ARGB32);
    }

    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size <= 0)
            Fail(QStringLiteral("bad size %1").arg(QString::fromLocal8Bit(argv[i])));
        QImage out;
        if (const auto it = own.find(size); it != own.end()) {
            out = it->second;
        } else {
            for (auto it = own.rbegin(); it != own.rend(); ++it) {
                if (it->first < size && size % it->first == 0) {
                    out = Enlarge(it->second, size);
                    break;
                }
            }
        }
        if (out.isNull())
            Fail(QStringLiteral("%1 has no image that %2x%2 can be made from")
                     .arg(icoPath)
                     .arg(size));
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        if (!QDir().mkpath(dir))
            Fail(QStringLiteral("cannot make %1").arg(dir));
        const QString path = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!out.save(path, "PNG"))
            Fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}
