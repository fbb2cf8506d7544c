// Held keys on X11.
#pragma once

#include <QtGlobal>

#ifndef Q_OS_WIN

// Asks the X server for detectable auto-repeat: a held key then sends
// presses only and a single release when let go. Qt otherwise tells
// auto-repeated releases apart by peeking at the event queue, which fails
// under load and turns one held key into many releases. Does nothing on
// other window systems.
void UseDetectableAutoRepeat();

// True once the server sends no auto-repeated releases: every release is
// then a real one, even where Qt's look-ahead flags it as repeated (two
// quick taps of one key can share a timestamp).
bool KeyReleasesAreReal();

#else

// Windows marks a held key's repeated key-downs itself, and Qt turns each
// into a release and a press flagged as repeated, the key-up into the one
// real release: nothing to ask for, and the flag is always right.
inline void UseDetectableAutoRepeat() {}
inline bool KeyReleasesAreReal() {
    return false;
}

#endif
