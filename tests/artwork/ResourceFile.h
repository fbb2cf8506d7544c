// Reading the embedded pictures back, and the few header fields of a BMP
// file that QImage does not report.
#pragma once

#include "Manifest.h"

#include <QFile>
#include <QImage>
#include <QString>

// A picture by its name in the manifest, or a file by its own name.
inline QString PicturePath(const QString& picture) {
    for (const manifest::Picture& row : manifest::Pictures)
        if (picture == QLatin1String(row.name))
            return QStringLiteral(":/pictures/") + QLatin1String(row.file);
    return QStringLiteral(":/pictures/") + picture;
}

inline QByteArray PictureBytes(const QString& file) {
    QFile f(PicturePath(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline QImage Picture(const QString& file) {
    return QImage(PicturePath(file));
}

// Little-endian fields, read byte by byte within the array.
inline quint32 LittleEndian(const QByteArray& b, int at, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(b.at(at + i));
    return v;
}
inline quint16 U16(const QByteArray& b, int at) {
    return static_cast<quint16>(LittleEndian(b, at, 2));
}
inline quint32 U32(const QByteArray& b, int at) {
    return LittleEndian(b, at, 4);
}
inline qint32 I32(const QByteArray& b, int at) {
    return static_cast<qint32>(LittleEndian(b, at, 4));
}

// BITMAPFILEHEADER (14 bytes) followed by BITMAPINFOHEADER.
struct BmpHeader {
    bool valid = false;
    qint32 width = 0, height = 0;
    quint16 bitCount = 0;
    quint32 compression = 0, colorsUsed = 0;
};

inline BmpHeader ReadBmpHeader(const QByteArray& b) {
    BmpHeader h;
    if (b.size() < 54 || !b.startsWith("BM") || U32(b, 14) < 40)
        return h;
    h.valid = true;
    h.width = I32(b, 18);
    h.height = I32(b, 22);
    h.bitCount = U16(b, 28);
    h.compression = U32(b, 30);
    h.colorsUsed = U32(b, 46);
    return h;
}
