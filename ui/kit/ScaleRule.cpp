#include "ScaleRule.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

bool Fits(int scale, Size client, Size frame, Size room) {
    // In 64 bits: a scale read from the environment may be very large.
    const long long width = static_cast<long long>(client.width) * scale + frame.width;
    const long long height = static_cast<long long>(client.height) * scale + frame.height;
    return width <= room.width && height <= room.height;
}

// One axis: the wanted start where [start, start + length) lies inside
// [low, high), else the nearest start that does, else `low`.
int Inside(int wanted, int length, int low, int high) {
    if (length >= high - low)
        return low;
    return std::clamp(wanted, low, high - length);
}

} // namespace

int WholeScale(double desktop, Size client, Size frame, Size room) {
    // Not a finite number, or below 1: the layout's own pixels.
    if (!std::isfinite(desktop) || desktop < 1)
        return 1;
    // Beyond any screen (and beyond an int): no more than fits anyway.
    const double most = 1 << 16;
    int scale = static_cast<int>(std::floor(std::min(desktop, most) + 0.5));
    while (scale > 1 && !Fits(scale, client, frame, room))
        --scale;
    return scale;
}

Point PlaceInside(Point wanted, Size outer, Rect workArea) {
    return {Inside(wanted.x, outer.width, workArea.left, workArea.right),
            Inside(wanted.y, outer.height, workArea.top, workArea.bottom)};
}

} // namespace kit
