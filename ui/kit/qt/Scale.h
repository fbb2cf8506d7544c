// How large a layout made in fixed pixels is drawn, and where: enlarged by
// a whole number only, and only as far as the screen has room for it
// (kit::WholeScale), at its place or the nearest one inside the screen's
// free area (kit::PlaceInside).
#pragma once

#include <QPoint>
#include <QSize>

// Before the application object exists: the scale settings of the
// environment that Qt would take and that are no scale a window can have
// (not a number, not finite, below 1 or beyond any screen) are dropped,
// each with one line on stderr that names it, its value and what is used
// instead. QT_FONT_DPI is always dropped: the layout's text is in pixels,
// and Qt would enlarge the whole window by it. Qt is told to keep the
// desktop's scale unrounded, for FitScale to round.
void CheckScaleSettings();

// After the application object: a primary screen of fewer than `bits`
// bits a pixel ends the program with one line and exit code 1.
void RequireColours(int bits);

// After the application object, before any window: the scale Qt arrived at
// on the primary screen (the desktop's, times QT_SCALE_FACTOR or as
// QT_SCREEN_SCALE_FACTORS says) made the whole number kit::WholeScale gives
// for a window whose client area is `client`, with room for a window
// manager's frame; a scale asked for by one of those settings that does not
// fit is ignored with one line on stderr. Returns the ratio.
int FitScale(QSize client);

// Where a window of client size `client` (in the layout's pixels, at the
// ratio FitScale set) whose outer top-left corner belongs at `wanted` is
// placed on the primary screen: there where it fits the free area with its
// frame, else the nearest place inside, else the area's top-left corner.
QPoint PlaceOnScreen(QPoint wanted, QSize client);
