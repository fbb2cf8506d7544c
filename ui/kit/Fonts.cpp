#include "Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

// IPA's fonts were made to match the metrics of these Windows fonts; a
// Windows without them mostly has Meiryo or Yu Gothic.
QStringList Nearest(const QString& family) {
    if (family == QStringLiteral("ＭＳ Ｐゴシック"))
        return {QStringLiteral("MS PGothic"),
                QStringLiteral("IPAPGothic"),
                QStringLiteral("Hiragino Kaku Gothic ProN"),
                QStringLiteral("Noto Sans CJK JP"),
                QStringLiteral("Meiryo"),
                QStringLiteral("Yu Gothic")};
    if (family == QStringLiteral("ＭＳ ゴシック"))
        return {QStringLiteral("MS Gothic"),  QStringLiteral("IPAGothic"),
                QStringLiteral("Osaka-Mono"), QStringLiteral("Noto Sans Mono CJK JP"),
                QStringLiteral("Meiryo"),     QStringLiteral("Yu Gothic")};
    return {};
}

} // namespace

QString InstalledFamily(const QString& family) {
    // Naming an installed family spares Qt its slow search for fallbacks;
    // the family list is looked at directly, as asking for one family by
    // name makes fontconfig resolve aliases each time.
    static const QStringList installedList = QFontDatabase::families();
    static const QSet<QString> installed(installedList.cbegin(), installedList.cend());
    static QHash<QString, QString> resolved;
    if (const auto it = resolved.constFind(family); it != resolved.cend())
        return *it;
    QString chosen = family;
    if (!installed.contains(family)) {
        for (const QString& candidate : Nearest(family)) {
            if (installed.contains(candidate)) {
                chosen = candidate;
                break;
            }
        }
    }
    resolved.insert(family, chosen);
    return chosen;
}

QFont LayoutFont(const QString& family, int height) {
    QFont font(InstalledFamily(family));
    font.setPixelSize(-height);
    return font;
}
