// The window in the session's language: the same fonts whatever the
// locale, and Qt's own words (the context menus) in the session's language.
// CTest runs it in several locales; PATAMOKO_EXPECTED_LANGUAGE names the
// language the menus must be in ("ja" or "en").
#include "UiTest.h"

#include <QFontInfo>
#include <QMenu>

using uitest::Widget;
using uitest::Win;

namespace {

// The family Qt gives a font of this name in this session: fontconfig
// names a family in the session's language where the font has a name in
// it ("IPA Pゴシック" in a Japanese one).
QString Resolved(const QString& family) {
    return QFontInfo(QFont(family)).family();
}

// The texts of a context menu's actions, without their shortcuts.
QStringList ActionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(u'\t', 0, 0);
    return texts;
}

} // namespace

class LocaleTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:
    // The layout's fonts resolve to the installed IPA fonts (what
    // tools/install-deps.sh brings) in every locale, by what Qt resolves
    // rather than by their names: the proportional one for the button,
    // the edit and the memo, the fixed-pitch one for the labels.
    void fontsInEveryLocale() {
        const struct {
            QWidget* w;
            const char* family;
            bool fixedPitch;
        } rows[] = {
            {Widget(Form1->Button1), "IPAPGothic", false},
            {Widget(Form1->Edit1), "IPAPGothic", false},
            {Widget(Form1->Memo1), "IPAPGothic", false},
            {Widget(Form1->Stage), "IPAGothic", true},
            {Widget(Form1->Te), "IPAGothic", true},
            {Widget(Form1->Label2), "IPAGothic", true},
            {Widget(Form1->Label4), "IPAGothic", true},
        };
        for (const auto& r : rows) {
            const QString name = r.w->objectName();
            QCOMPARE(name + ": " + QFontInfo(r.w->font()).family(),
                     name + ": " + Resolved(QLatin1String(r.family)));
            const QFontMetrics fm(r.w->font());
            QCOMPARE(name + (fm.horizontalAdvance("i") == fm.horizontalAdvance("W")
                                 ? " fixed"
                                 : " proportional"),
                     name + (r.fixedPitch ? " fixed" : " proportional"));
        }
    }

    // A right click on the edit and on the shown memo opens their context
    // menus in the session's language.
    void contextMenus() {
        const QByteArray language = qgetenv("PATAMOKO_EXPECTED_LANGUAGE");
        QVERIFY2(language == "ja" || language == "en", "PATAMOKO_EXPECTED_LANGUAGE is ja or en");
        const QStringList expected =
            language == "ja"
                ? QStringList{QStringLiteral("コピー(&C)"), QStringLiteral("すべてを選択")}
                : QStringList{QStringLiteral("&Copy"), QStringLiteral("Select All")};
        uitest::Click(Form1->Button1); // shows the memo
        QVERIFY(Widget(Form1->Memo1)->isVisible());
        for (QWidget* w : {static_cast<QWidget*>(Widget(Form1->Edit1)),
                           static_cast<QWidget*>(Widget(Form1->Memo1))}) {
            QTest::mouseClick(Win(), Qt::RightButton, Qt::NoModifier, uitest::CentreOf(w));
            QMenu* menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            const QStringList texts = ActionTexts(menu);
            menu->close();
            QCOMPARE(w->objectName() + ": " + texts.join(" | "),
                     w->objectName() + ": " + expected.join(" | "));
        }
    }
};

PATAMOKO_UI_TEST_MAIN(LocaleTest)
#include "test_locale.moc"
