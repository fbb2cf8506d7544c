#include "Fonts.h"

#include "Say.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

// The layout's families and the fonts that stand in for them where they
// are missing, nearest first: IPA's fonts were made to match the metrics
// of the Windows ones, and a Windows without those mostly has Meiryo or
// Yu Gothic. Every name is the font's own, in any language:
// fontconfig lists a family by its name in the session's language ("IPA
// Pゴシック" in a Japanese one) and Qt knows the others as its aliases.
struct Substitutes {
    const char16_t* family;
    const char16_t* nearest[6];
    const char* packaged; // the one the program's package brings
};
const Substitutes Table[] = {
    {u"ＭＳ Ｐゴシック",
     {u"MS PGothic", u"IPAPGothic", u"Hiragino Kaku Gothic ProN", u"Noto Sans CJK JP", u"Meiryo",
      u"Yu Gothic"},
     "IPAPGothic"},
    {u"ＭＳ ゴシック",
     {u"MS Gothic", u"IPAGothic", u"Osaka-Mono", u"Noto Sans Mono CJK JP", u"Meiryo", u"Yu Gothic"},
     "IPAGothic"},
};

// Whether Qt has an outline font of this family, by any of its names. Qt's
// own list answers it without calling fontconfig, where hasFamily() runs
// fontconfig's substitutions for every name that is missing.
bool Installed(const QString& name) {
    return QFontDatabase::isSmoothlyScalable(name);
}

// The first of `family` and its stand-ins that is installed, or an empty
// string.
QString Resolve(const QString& family) {
    if (Installed(family))
        return family;
    for (const Substitutes& s : Table)
        if (family == QString::fromUtf16(s.family))
            for (const char16_t* n : s.nearest)
                if (const QString name = QString::fromUtf16(n); Installed(name))
                    return name;
    return {};
}

// One line for the player where none of a layout family's fonts is there:
// without them every text of the window is drawn in whatever fontconfig
// finds, or as boxes.
void ReportMissing(const QHash<QString, QString>& resolved) {
    QStringList missing;
    for (const Substitutes& s : Table)
        if (resolved.value(QString::fromUtf16(s.family)).isEmpty())
            missing.append(QLatin1String(s.packaged));
    if (missing.isEmpty())
        return;
    const bool boxes = QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
#ifdef Q_OS_WIN
    const QLatin1String remedy("add Windows' Japanese Supplemental Fonts");
#else
    const QLatin1String remedy("install the package fonts-ipafont-gothic");
#endif
    PrintLine(QStringLiteral("the font%1 %2 %3 missing, so the window's texts %4; %5")
                  .arg(QLatin1String(missing.size() > 1 ? "s" : ""),
                       missing.join(QLatin1String(" and ")),
                       QLatin1String(missing.size() > 1 ? "are" : "is"),
                       QLatin1String(boxes ? "show as boxes" : "are not drawn as they were made"),
                       remedy));
}

} // namespace

QString InstalledFamily(const QString& family) {
    // Naming an installed family spares Qt its slow search for fallbacks.
    static QHash<QString, QString> resolved = [] {
        QHash<QString, QString> table;
        for (const Substitutes& s : Table) {
            const QString f = QString::fromUtf16(s.family);
            table.insert(f, Resolve(f));
        }
        ReportMissing(table);
        return table;
    }();
    auto it = resolved.constFind(family);
    if (it == resolved.cend())
        it = resolved.insert(family, Resolve(family));
    // Nothing installed: Qt's fallback is all there is.
    return it->isEmpty() ? family : *it;
}

QFont LayoutFont(const QString& family, int height) {
    QFont font(InstalledFamily(family));
    font.setPixelSize(-height);
    return font;
}
