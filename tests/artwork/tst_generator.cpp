// The committed pictures the manifest marks as generated are exactly what
// the generator draws: a change to either without the other fails here.
// The others are an artist's files, which the generator leaves alone.
#include "Manifest.h"
#include "ResourceFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Generator = QStringLiteral(PATAMOKO_ARTGEN);

// Gives the generator's exit code, or -1 if it did not start, ran past two minutes or crashed, so
// a caller expecting 0 fails in all of these cases.
int Run(const QStringList& arguments) {
    QProcess process;
    process.start(Generator, arguments);
    if (!process.waitForFinished(120000))
        return -1;
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace

class TestGenerator : public QObject {
    Q_OBJECT

private slots:
    void drawsTheEmbeddedFiles();
    void drawsTheContactSheet();
    void rejectsBadUsage_data();
    void rejectsBadUsage();
};

void TestGenerator::drawsTheEmbeddedFiles() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QCOMPARE(Run({out.path()}), 0);

    QStringList generated;
    for (const manifest::Picture& row : manifest::Pictures)
        if (row.generated)
            generated << QString::fromLatin1(row.file);
    // Put in name order to match the directory listing below; the manifest's rows need not be in
    // that order.
    generated.sort();
    // Without this, a manifest with no generated row and a generator that draws nothing would
    // compare equal and pass.
    QVERIFY(!generated.isEmpty());
    const QStringList drawn = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    // Comparing whole lists catches a file too many as well as one missing; the loop below visits
    // only the manifest's names.
    QCOMPARE(drawn, generated);
    for (const QString& file : generated) {
        QFile f(QDir(out.path()).filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray fresh = f.readAll();
        const QByteArray shipped = PictureBytes(file);
        // PictureBytes returns an empty array when the resource cannot be opened; this reports
        // that apart from a difference in content.
        QVERIFY2(!shipped.isEmpty(), qPrintable(file));
        // Byte for byte, so a change in the encoding alone also fails.
        QVERIFY2(fresh == shipped,
                 qPrintable(file + QStringLiteral(" differs; rerun patamoko-artgen assets/")));
    }
}

void TestGenerator::drawsTheContactSheet() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString path = QDir(out.path()).filePath(QStringLiteral("sheet.png"));
    QCOMPARE(Run({QStringLiteral("--sheet"), path}), 0);
    QImage sheet;
    QVERIFY(sheet.load(path, "png"));
    // Large enough for the board grid enlarged twice.
    QVERIFY(sheet.width() >= 700 && sheet.height() >= 700);
}

void TestGenerator::rejectsBadUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("sheet without a file") << QStringList{QStringLiteral("--sheet")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour"), QStringLiteral("x")};
    // One plain argument is the output directory, as in drawsTheEmbeddedFiles, so it takes two to
    // be wrong.
    QTest::newRow("too many") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
}

// Does not use Run because the process needs its own empty working directory: relative names such
// as a and b would be created there, where the last check finds them.
void TestGenerator::rejectsBadUsage() {
    QFETCH(QStringList, arguments);
    QTemporaryDir cwd;
    QProcess process;
    process.setWorkingDirectory(cwd.path());
    process.start(Generator, arguments);
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(process.exitCode() != 0);
    // Nothing written where it was run.
    QVERIFY(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
