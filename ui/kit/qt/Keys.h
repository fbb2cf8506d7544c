// Key identities of the toolkit as the game's virtual-key codes.
#pragma once

#include "Kit.h"

#include <Qt>

#include <cstdint>

#ifndef VK_NUMPAD0 // unless the Windows API's own are in sight
using kit::VK_NUMPAD0;
using kit::VK_NUMPAD1;
#endif

// The virtual-key code of a key: keypad digits (NumLock on) 0x60..0x69,
// main-row digits 0x30..0x39, letters 0x41..0x5A, the navigation keys the
// keypad sends with NumLock off, and 0 for anything else. A digit is the
// keypad's by Qt's KeypadModifier or by the platform's own code of the key
// (`nativeKey`, QKeyEvent::nativeVirtualKey): not every platform plugin
// sets the modifier (Qt 6.4's Wayland plugin never does).
uint16_t VirtualKeyCode(int key, Qt::KeyboardModifiers modifiers, quint32 nativeKey = 0);

// Whether the platform's own code of a key is a keypad digit with NumLock
// on: the keysyms KP_0..KP_9 of X11 and Wayland, VK_NUMPAD0..9 on Windows.
bool IsNativeKeypadDigit(quint32 nativeKey);
