// The Qt kit's start-up words: what Qt said while the start was watched
// comes out as it was said (a message without a category without one),
// but for what a platform that Qt gave up on said, and with the control
// characters of whatever it quotes escaped, as in the program's own lines.
#include "Say.h"
#include "Session.h"

#include <QCoreApplication>
#include <QTest>

#include <vector>

namespace {

struct Seen {
    bool hasCategory;
    QByteArray category;
    QString text;
};
std::vector<Seen> seen;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
    seen.push_back({context.category != nullptr, context.category, text});
}

void Say(const char* category, const char* text) {
    QMessageLogger(nullptr, 0, nullptr, category).warning("%s", text);
}

} // namespace

class QtSessionTest : public QObject {
    Q_OBJECT

private slots:
    void printable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << ":0"
                               << ":0";
        QTest::newRow("Japanese") << "ぱたもこ　サンプル"
                                  << "ぱたもこ　サンプル";
        QTest::newRow("escape sequence") << "\x1b[31m:0\a"
                                         << "\\x1b[31m:0\\x07";
        QTest::newRow("line break") << "a\nb\r"
                                    << "a\\x0ab\\x0d";
        QTest::newRow("delete and C1") << QStringLiteral("a\u007f\u009b") << "a\\x7f\\x9b";
        QTest::newRow("bidirectional override")
            << QStringLiteral("\u202eab\u2066") << "\\u202eab\\u2066";
        QTest::newRow("line separator") << QStringLiteral("a\u2028") << "a\\u2028";
    }
    void printable() {
        QFETCH(QString, text);
        QTEST(Printable(text), "shown");
    }

    void heldMessagesComeOutAsSaid() {
        seen.clear();
        const QtMessageHandler before = qInstallMessageHandler(Capture);
        BeginStartWatch();
        // A first platform that failed, and Qt's line that it tries the next.
        Say(nullptr, "Failed to create wl_display (No such file or directory)");
        Say("qt.qpa.plugin",
            "Could not load the Qt platform plugin \"wayland\" in \"\" even though it was found.");
        Say(nullptr, "without a category");
        Say("default", "in the default category");
        Say("qt.qpa.xcb", "could not connect to display \x1b]0;title\a");
        const size_t whileWatched = seen.size();
        EndStartWatch();
        qInstallMessageHandler(before);

        QCOMPARE(whileWatched, size_t(0));
        QCOMPARE(seen.size(), size_t(3));
        QVERIFY(!seen[0].hasCategory);
        QCOMPARE(seen[0].text, "without a category");
        QCOMPARE(seen[1].category, "default");
        QCOMPARE(seen[2].category, "qt.qpa.xcb");
        QCOMPARE(seen[2].text, "could not connect to display \\x1b]0;title\\x07");
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QtSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_qt_session.moc"
