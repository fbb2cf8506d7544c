#include "Keys.h"

bool IsNativeKeypadDigit(quint32 nativeKey) {
#if defined(Q_OS_WIN)
    // Windows' own virtual-key codes.
    return nativeKey >= VK_NUMPAD0 && nativeKey <= VK_NUMPAD0 + 9u;
#elif defined(Q_OS_DARWIN)
    // Key codes of the keyboard's layout, and Qt sets the modifier there.
    Q_UNUSED(nativeKey);
    return false;
#else
    // X11 and Wayland alike report XKB keysyms: XKB_KEY_KP_0..XKB_KEY_KP_9.
    // With NumLock off the same keys are KP_End, KP_Down... and no digits.
    return nativeKey >= 0xffb0 && nativeKey <= 0xffb9;
#endif
}

uint16_t VirtualKeyCode(int key, Qt::KeyboardModifiers modifiers, quint32 nativeKey) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const bool keypad = (modifiers & Qt::KeypadModifier) || IsNativeKeypadDigit(nativeKey);
        return static_cast<uint16_t>((keypad ? VK_NUMPAD0 : 0x30) + (key - Qt::Key_0));
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<uint16_t>(0x41 + (key - Qt::Key_A));
    switch (key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Clear:
        return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        return 0;
    }
}
