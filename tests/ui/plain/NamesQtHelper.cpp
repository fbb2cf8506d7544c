// Fixture: a window file that calls one of Qt's own functions.
#include "Kit.h"

void Prefer() {
    qputenv("QT_QPA_PLATFORM", "xcb");
}
