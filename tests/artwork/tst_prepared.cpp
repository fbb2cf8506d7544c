// The pixels made at build time for display against the shipped BMPs and
// icon they come from: every picture is there, keyed pictures are
// see-through exactly where the BMP has its bottom-left pixel's colour and
// show the BMP's colour everywhere else, the background is the BMP
// enlarged, and the icon's images are the .ico's.
#include "Manifest.h"
#include "PictureImages.h"
#include "Pictures.h"
#include "ResourceFile.h"

#include <QDir>
#include <QImageReader>
#include <QTest>

namespace {

QString Hex(QRgb c) {
    return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0'));
}

// The first pixel where two images differ, or an empty string.
QString FirstDifference(const QImage& got, const QImage& expected) {
    if (got.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("(%1,%2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(Hex(got.pixel(x, y)), Hex(expected.pixel(x, y)));
    return {};
}

QString FileOf(const QString& name) {
    for (const manifest::Picture& row : manifest::Pictures)
        if (name == QLatin1String(row.name))
            return QString::fromLatin1(row.file);
    return {};
}

const QString IconFile = QString::fromLatin1(manifest::Icon().file);

} // namespace

class TestPrepared : public QObject {
    Q_OBJECT

private slots:
    // The build embeds the files CMake read from the manifest's rows; the
    // prepare tool prepared the rows of the compiled manifest.
    void everyPictureIsPrepared() {
        QStringList expected;
        for (const manifest::Picture& row : manifest::Pictures)
            expected << QString::fromLatin1(row.file);
        expected.sort();
        QCOMPARE(QDir(QStringLiteral(":/pictures")).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(pictures::PreparedCount, manifest::BitmapCount());
        for (const manifest::Picture& row : manifest::Pictures) {
            if (row.kind == manifest::Kind::Icon)
                continue;
            const pictures::Prepared* p = pictures::Find(row.name);
            QVERIFY2(p, row.name);
            QCOMPARE(Picture(QString::fromLatin1(row.file)).size(),
                     QSize(row.size.width, row.size.height));
            QCOMPARE(QSize(p->drawnWidth, p->drawnHeight),
                     QSize(row.Shown().width, row.Shown().height));
            QCOMPARE(p->shownWidth, row.seenWidth ? row.seenWidth : row.Shown().width);
            QCOMPARE(p->keyed, row.seeThrough);
        }
        QCOMPARE(pictures::Find("Image9"), nullptr);
    }

    void matchesItsBmp_data() {
        QTest::addColumn<QString>("name");
        for (int i = 0; i < pictures::PreparedCount; ++i)
            QTest::newRow(pictures::PreparedPictures[i].name)
                << QString::fromLatin1(pictures::PreparedPictures[i].name);
    }

    void matchesItsBmp() {
        QFETCH(QString, name);
        const pictures::Prepared& p = *pictures::Find(name.toStdString());
        const QImage bmp = Picture(FileOf(name));
        QVERIFY(!bmp.isNull());
        QCOMPARE(QSize(p.width, p.height), bmp.size());
        QCOMPARE(pictures::images::Original(p), bmp);
        // The same pixels, opaque, as plain data.
        const pictures::Decoded own = pictures::Original(p);
        const QImage decoded(reinterpret_cast<const uchar*>(own.pixels), own.width, own.height,
                             qsizetype(own.width) * 4, QImage::Format_RGB32);
        QCOMPARE(decoded, bmp.convertToFormat(QImage::Format_RGB32));

        const QImage shown = pictures::images::Shown(p);
        QCOMPARE(shown.format(),
                 p.keyed ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // Shown over the embedded pixels, not a copy of them.
        QCOMPARE(static_cast<const void*>(shown.constBits()), static_cast<const void*>(p.pixels));

        // Drawn at another size only by enlarging without smoothing, and
        // kept of that only what the window shows.
        const QSize drawn(p.drawnWidth, p.drawnHeight);
        QVERIFY(drawn.width() >= shown.width() && drawn.height() >= shown.height());
        const QImage source =
            (drawn == bmp.size() ? bmp
                                 : bmp.scaled(drawn, Qt::IgnoreAspectRatio, Qt::FastTransformation))
                .copy(QRect(QPoint(0, 0), shown.size()));
        QImage expected(source.size(), shown.format());
        const QRgb key = bmp.pixel(0, bmp.height() - 1);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const QRgb c = source.pixel(x, y);
                expected.setPixel(x, y, p.keyed && c == key ? 0u : c | 0xFF000000u);
            }
        const QString diff = FirstDifference(shown, expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void iconIsTheIcosImages() {
        QImageReader reader(PicturePath(IconFile), "ico");
        QCOMPARE(reader.imageCount(), pictures::IconImageCount);
        const QIcon icon = pictures::images::Icon(manifest::Icon().file);
        QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage fromIco =
                reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QSize size = fromIco.size();
            const QImage made =
                icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QString diff = FirstDifference(made, fromIco);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, pictures::images::Icon("other.ico"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, pictures::Icon("other.ico"));
    }
};

QTEST_MAIN(TestPrepared)
#include "tst_prepared.moc"
