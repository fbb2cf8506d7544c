/*
 * Stores whether the X server granted detectable auto-repeat, so that key-release handling knows
 * if Qt's repeat flag counts.
 */
#include "AutoRepeat.h"

#include <QGuiApplication>

#ifdef PATAMOKO_X11
#include <X11/XKBlib.h> // after Qt: its macros clash with Qt's names
#endif

namespace {
bool detectable = false;
}

bool KeyReleasesAreReal() {
    return detectable;
}

void UseDetectableAutoRepeat() {
#ifdef PATAMOKO_X11
    // The application object must exist by now; on Wayland, say, the interface is null and the
    // flag stays false.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (Display* display = x11->display()) {
            Bool supported = False;
            XkbSetDetectableAutoRepeat(display, True, &supported);
            detectable = supported;
        }
    }
#endif
}
