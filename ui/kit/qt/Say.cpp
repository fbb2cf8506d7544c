/*
 * Writes stderr lines from a stored program name and a text, both escaped by Printable: the name
 * once when set, the text at each print.
 */
#include "Say.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstdio>

namespace {
QByteArray& Name() {
    static QByteArray name("patamoko");
    return name;
}

bool Reorders(char16_t c) {
    return c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}
} // namespace

void SetProgramName(const char* argv0) {
    if (argv0 && *argv0)
        Name() = Printable(QFileInfo(QString::fromLocal8Bit(argv0)).fileName()).toLocal8Bit();
}

// The pointer holds only until SetProgramName next replaces the stored bytes.
const char* ProgramName() {
    return Name().constData();
}

QString Printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A line break (10) is padded to two hex digits, giving \x0a; a backslash passes
        // unchanged, so the result cannot be reliably decoded.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else if (Reorders(u))
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void PrintLine(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), qPrintable(Printable(text)));
    std::fflush(stderr);
}
