// Fixture: a window file that names Qt's types, nothing else of Qt's.
#include "Kit.h"

int Width(const QSize& size) {
    return size.width();
}
