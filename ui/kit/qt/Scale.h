// How large a layout made in fixed pixels is drawn: enlarged by a whole
// number only, and only as far as the screen has room for it.
#pragma once

#include <QSize>

class QScreen;

// Before the application object exists: the scale settings of the
// environment that Qt would take and that are no scale a window can have
// (not a number, not finite, below 1 or beyond any screen) are dropped,
// each with one line on stderr that names it, its value and what is used
// instead. QT_FONT_DPI is always dropped: the layout's text is in pixels,
// and Qt would enlarge the whole window by it.
void CheckScaleSettings();

// After the application object: a primary screen of fewer than `bits`
// bits a pixel ends the program with one line and exit code 1.
void RequireColours(int bits);

// The largest whole ratio at which a window whose client area is `client`
// (with room for a window manager's frame) fits `screen`'s available area.
int FittingRatio(const QScreen* screen, QSize client);

// After the application object, before any window: the ratio Qt arrived at
// on the primary screen made a whole number no larger than FittingRatio; a
// ratio asked for by QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS that does
// not fit is ignored with one line on stderr. Returns the ratio.
int FitScale(QSize client);
