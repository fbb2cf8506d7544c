// Screens of any density: the program is per-monitor DPI aware (its
// manifest says so; where that was not read it declares itself so when it
// starts), and draws the layout enlarged by the whole-number scale nearest
// the screen's own (ScaleRule.h).
#pragma once

#include "Native.h"

namespace win32 {

// Per-monitor aware from here on, where the manifest has not made it so.
void BecomeDpiAware();

UINT DpiOfMonitor(HMONITOR monitor);
UINT DpiOf(HWND hwnd);

// The window rectangle for a client rectangle of a window of that style at
// that density.
void AdjustForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

// The scale for a form of client size `client` (layout pixels) on the
// monitor, at its density: the nearest whole number, lowered until the
// window fits its work area.
int ScaleAt(HMONITOR monitor, UINT dpi, kit::Size client, DWORD style, DWORD exStyle);

} // namespace win32
