#include "Say.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstdio>

namespace {
QByteArray& Name() {
    static QByteArray name("patamoko");
    return name;
}
} // namespace

void SetProgramName(const char* argv0) {
    if (argv0 && *argv0)
        Name() = QFileInfo(QString::fromLocal8Bit(argv0)).fileName().toLocal8Bit();
}

const char* ProgramName() {
    return Name().constData();
}

void PrintLine(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), qPrintable(text));
    std::fflush(stderr);
}
