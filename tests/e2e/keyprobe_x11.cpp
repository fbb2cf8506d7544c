#include <X11/XKBlib.h>

// Per-client XKB flag: while a key is held, the server sends repeated presses
// and no release until the key is really let go.
bool xkbSetDetectableAutoRepeat(Display* display) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    XSync(display, False);
    return supported;
}
