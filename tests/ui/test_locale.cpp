// The window in the session's language: the same fonts whatever the
// locale. CTest runs it in several locales.
#include "UiTest.h"

#include <QFontInfo>

namespace {

// The family Qt gives a font of this name in this session: fontconfig
// names a family in the session's language where the font has a name in
// it ("IPA Pゴシック" in a Japanese one).
QString Resolved(const QString& family) {
    return QFontInfo(QFont(family)).family();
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
            {Form1->Button1, "IPAPGothic", false}, {Form1->Edit1, "IPAPGothic", false},
            {Form1->Memo1, "IPAPGothic", false},   {Form1->Stage, "IPAGothic", true},
            {Form1->Te, "IPAGothic", true},        {Form1->Label2, "IPAGothic", true},
            {Form1->Label4, "IPAGothic", true},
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
};

PATAMOKO_UI_TEST_MAIN(LocaleTest)
#include "test_locale.moc"
