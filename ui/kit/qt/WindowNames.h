// Window names on X11.
#pragma once

// Keeps every window's WM_NAME, the name that pagers, task bars, window
// lists and older window managers read, the same text as _NET_WM_NAME, as
// UTF8_STRING. Qt's xcb plugin hands Xlib the title as UTF-8 to convert
// by the C library's locale: with no locale, C or EUC-JP, WM_NAME is
// garbled. Does nothing on other window systems.
void UseLegibleWindowNames();
