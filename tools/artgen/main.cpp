// patamoko-artgen: draws the game's pictures.
//
//   patamoko-artgen <outdir>             writes every picture of the manifest it draws
//   patamoko-artgen --sheet <file.png>   writes the contact sheet
#include "Art.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "patamoko-artgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: patamoko-artgen <outdir>\n"
                         "       patamoko-artgen --sheet <file.png>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--sheet") {
        // The sheet needs fonts for its labels, hence a GUI application;
        // it runs without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const QString path = QString::fromLocal8Bit(argv[2]);
        if (!DrawContactSheet().save(path, "png")) {
            std::fprintf(stderr, "patamoko-artgen: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-')
        return Usage();

    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "patamoko-artgen: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const NamedPicture& picture : AllPictures()) {
        if (picture.image.isNull()) {
            std::fprintf(stderr, "patamoko-artgen: nothing draws %s\n", qPrintable(picture.name));
            ok = false;
            continue;
        }
        ok = WriteFile(dir.filePath(picture.file), EncodeBmp(picture.image)) && ok;
    }
    if (!IconFile().isEmpty())
        ok = WriteFile(dir.filePath(IconFile()), EncodeIcon(DrawIconImages())) && ok;
    return ok ? 0 : 1;
}
