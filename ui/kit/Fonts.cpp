#include "Fonts.h"

#include <QStringList>

void InstallFontSubstitutes() {
    // IPA's fonts were made to match these metrics; the others are the
    // usual Japanese fonts of other systems.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               QStringList{QStringLiteral("MS PGothic"),
                                           QStringLiteral("IPAPGothic"),
                                           QStringLiteral("Hiragino Kaku Gothic ProN"),
                                           QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               QStringList{QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                                           QStringLiteral("Osaka-Mono"),
                                           QStringLiteral("Noto Sans Mono CJK JP")});
}

QFont LayoutFont(const QString& family, int height) {
    QFont font(family);
    font.setPixelSize(-height);
    return font;
}
