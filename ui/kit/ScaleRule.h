// How large and where a window laid out in fixed pixels is shown: one rule
// for every kit. Plain C++.
#pragma once

#include "Kit.h"

namespace kit {

// The whole-number scale nearest the desktop's own (halves up: 1.5 gives
// 2; not a finite number or below 1 gives 1), lowered until the window
// fits `room`: its client area `client` times the scale, plus the window
// manager's frame `frame` (in device pixels, as the screen draws it). At
// least 1, also where not even that fits.
int WholeScale(double desktop, Size client, Size frame, Size room);

// The window's outer top-left corner: `wanted` where the window (`outer`,
// frame included) lies wholly inside `workArea` there; otherwise the
// nearest place that keeps it inside, and where it is larger than the work
// area, its top-left corner at the work area's.
Point PlaceInside(Point wanted, Size outer, Rect workArea);

} // namespace kit
