// Writes the icon theme's files from the one .ico of the game. Its figure is
// a black one-pixel line drawing on transparency, which all but vanishes on
// a dark panel, so every theme icon lays it on a light rounded tile. The
// figure itself is kept pixel for pixel: the .ico's own image where the
// size has one, otherwise a whole-number enlargement (repeated pixels, no
// smoothing) of its 32x32 image, or of its 16x16 one below 32, centred on
// the tile. The scalable icon is the 32x32 image as squares on the same
// tile.
//
// Usage: patamoko-icons ICO OUTDIR NAME SIZE...
// writes OUTDIR/<SIZE>x<SIZE>/apps/NAME.png for each SIZE and
// OUTDIR/scalable/apps/NAME.svg.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Light enough to stand out on a dark panel; the edge, a shade darker,
// outlines the tile on a light one. Both are far from the figure's black.
const QColor TileFill(0xf6, 0xf2, 0xe6);
const QColor TileEdge(0xc9, 0xc2, 0xae);

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "patamoko-icons: %s\n", qPrintable(message));
    std::exit(1);
}

// A figure pixel is an opaque dark one; the .ico's are pure black.
bool IsFigure(QRgb p) {
    return qAlpha(p) == 255 && qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128;
}

// The tile of a size-by-size icon, in the proportions of the scalable one:
// corner radius 1/8 of the edge, edge line 1/32 of it (at least a pixel).
void PaintTile(QPainter& painter, double size) {
    const double line = std::max(1.0, size / 32);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TileEdge, line));
    painter.setBrush(TileFill);
    painter.drawRoundedRect(QRectF(line / 2, line / 2, size - line, size - line), size / 8,
                            size / 8);
}

QImage ThemeIcon(const std::map<int, QImage>& own, int size) {
    // The .ico's own image fills its size. Elsewhere the largest own image
    // not bigger than the icon, enlarged by the whole factor that comes
    // nearest to 4/5 of the icon (a margin of tile around it) and fits.
    QImage figure;
    int factor = 1;
    if (const auto it = own.find(size); it != own.end()) {
        figure = it->second;
    } else {
        auto base = own.upper_bound(size);
        if (base == own.begin())
            Fail(QStringLiteral("the .ico has no image that fits %1x%1").arg(size));
        figure = (--base)->second;
        factor = std::max(1, static_cast<int>(std::lround(0.8 * size / base->first)));
        if (base->first * factor > size)
            --factor;
    }

    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        PaintTile(painter, size);
    }
    out = out.convertToFormat(QImage::Format_ARGB32);
    const int offset = (size - figure.width() * factor) / 2;
    const int extent = figure.width() * factor;
    const auto inFigure = [&](int x, int y) {
        x -= offset;
        y -= offset;
        return x >= 0 && y >= 0 && x < extent && y < extent &&
               IsFigure(figure.pixel(x / factor, y / factor));
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (inFigure(x, y)) {
                out.setPixel(x, y, qRgba(0, 0, 0, 255));
                continue;
            }
            // A halo of tile colour round every line, where the rounded
            // corners would otherwise leave it on the panel.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (inFigure(x + dx, y + dy)) {
                        out.setPixel(x, y, TileFill.rgb());
                        dx = dy = 2;
                    }
        }
    }
    return out;
}

// The figure as one path of pixel squares, a rectangle per horizontal run,
// drawn over a halo of the same path stroked in tile colour, as in the
// PNG icons.
QString ScalableIcon(const QImage& figure) {
    const int n = figure.width();
    QString runs;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n;) {
            if (!IsFigure(figure.pixel(x, y))) {
                ++x;
                continue;
            }
            int end = x;
            while (end < n && IsFigure(figure.pixel(end, y)))
                ++end;
            runs += QStringLiteral("M%1 %2h%3v1h-%3z").arg(x).arg(y).arg(end - x);
            x = end;
        }
    }
    const double line = 1;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                          "viewBox=\"0 0 %1 %1\">\n"
                          "  <rect x=\"%2\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\" "
                          "fill=\"%5\" stroke=\"%6\" "
                          "stroke-width=\"%7\"/>\n"
                          "  <path d=\"%8\" fill=\"%5\" stroke=\"%5\" stroke-width=\"2\" "
                          "stroke-linejoin=\"miter\" "
                          "shape-rendering=\"crispEdges\"/>\n"
                          "  <path d=\"%8\" fill=\"#000000\" shape-rendering=\"crispEdges\"/>\n"
                          "</svg>\n")
        .arg(n)
        .arg(line / 2)
        .arg(n - line)
        .arg(n / 8.0)
        .arg(TileFill.name(), TileEdge.name())
        .arg(line)
        .arg(runs);
}

void MakePath(const QString& dir) {
    if (!QDir().mkpath(dir))
        Fail(QStringLiteral("cannot make %1").arg(dir));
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
    if (!own.count(32))
        Fail(QStringLiteral("%1 has no 32x32 image").arg(icoPath));

    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 16)
            Fail(QStringLiteral("bad size %1").arg(QString::fromLocal8Bit(argv[i])));
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        MakePath(dir);
        const QString path = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!ThemeIcon(own, size).save(path, "PNG"))
            Fail(QStringLiteral("cannot write %1").arg(path));
    }

    const QString dir = outDir + QStringLiteral("/scalable/apps");
    MakePath(dir);
    QFile svg(QStringLiteral("%1/%2.svg").arg(dir, name));
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        svg.write(ScalableIcon(own[32]).toUtf8()) < 0 || !svg.flush())
        Fail(QStringLiteral("cannot write %1").arg(svg.fileName()));
    return 0;
}
