// The README's pictures are what the tools make today: the contact sheet
// (patamoko-artgen --sheet) and the window's first frame (bench-frames
// --first, the screenshot target). A change to a picture or to the window
// that leaves them stale fails here.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Docs = QStringLiteral(PATAMOKO_DOCS);

// The first pixel where two images differ, or an empty string.
QString FirstDifference(const QImage& got, const QImage& expected) {
    // Sizes must match before the scan below, which takes its bounds from the first image and
    // reads the second at the same coordinates.
    if (got.size() != expected.size())
        return QStringLiteral("size %1x%2, committed %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(expected.width())
            .arg(expected.height());
    // Both become RGB32 so that a different storage format, such as indexed against true colour,
    // is not reported as a difference; alpha is not compared either.
    const QImage a = got.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    // Row by row from the top, so the reported pixel is the leftmost one in the topmost differing
    // row.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("first difference at (%1,%2)").arg(x).arg(y);
    return {};
}

} // namespace

class TestDocs : public QObject {
    Q_OBJECT

private slots:
    void isCurrent_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments"); // the output file follows
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("remake");
        QTest::newRow("contact sheet")
            << QStringLiteral(PATAMOKO_ARTGEN) << QStringList{QStringLiteral("--sheet")}
            << QStringLiteral("artwork.png")
            << QStringLiteral("patamoko-artgen --sheet docs/artwork.png");
#ifdef PATAMOKO_FRAMES
        QTest::newRow("screenshot")
            << QStringLiteral(PATAMOKO_FRAMES) << QStringList{QStringLiteral("--first")}
            << QStringLiteral("screenshot.png") << QStringLiteral("the screenshot target");
#endif
    }

    // Runs the row's tool into a temporary directory and compares decoded pixels, so a PNG that is
    // merely compressed differently still passes.
    void isCurrent() {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, committed);
        QFETCH(QString, remake);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString path = QDir(out.path()).filePath(QStringLiteral("made.png"));
        QProcess process;
        process.start(tool, arguments << path);
        // False after two minutes, and also when the tool could not be started, so a wrong tool
        // path fails here.
        QVERIFY(process.waitForFinished(120000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QImage made(path, "png");
        QVERIFY(!made.isNull());
        const QImage shipped(QDir(Docs).filePath(committed), "png");
        QVERIFY2(!shipped.isNull(), qPrintable(committed));
        // Empty means the pictures match; otherwise the text becomes part of the failure message.
        const QString diff = FirstDifference(made, shipped);
        QVERIFY2(diff.isEmpty(),
                 qPrintable(QStringLiteral("docs/%1 is stale (%2); remake it with %3")
                                .arg(committed, diff, remake)));
    }

#ifndef PATAMOKO_FRAMES
    // Takes the place of the screenshot row above, so that its absence shows in the results as a
    // skip.
    void screenshotIsCurrent() {
        QSKIP("bench-frames is not built (PATAMOKO_BUILD_BENCH off)");
    }
#endif
};

QTEST_GUILESS_MAIN(TestDocs)
#include "tst_docs.moc"
