#include <X11/XKBlib.h>

// Per-client XKB flag: while a key is held, the server sends repeated presses
// and no release until the key is really let go.
bool xkbSetDetectableAutoRepeat(Display* display, bool on) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, on ? True : False, &supported);
    XSync(display, False);
    return supported;
}
