// The one rule by which every kit sizes and places the window.
#include "ScaleRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kit::Point;
using kit::Rect;
using kit::Size;

// Unscaled client area. A candidate scale multiplies this, while Frame is added once and not
// scaled, so scale 2 needs 2 * 409 + 48 = 866 pixels of height.
constexpr Size Client{580, 409};
constexpr Size Frame{16, 48}; // room the Qt kit leaves for a window manager's frame

struct ScaleCase {
    // Streamed into the failure message, because gtest numbers the cases by position and can print
    // a plain struct only as bytes.
    const char* what;
    double desktop;
    Size room;
    int scale;
};

class WholeScaleTest : public testing::TestWithParam<ScaleCase> {};

// The desktop factor is rounded with halves up, lowered until client plus frame fits the room, and
// kept at 1 or more even where 1 does not fit. At 3.0 in 1920 x 1080, scale 3 needs 3 * 409 + 48 =
// 1275 of height, so 2 is expected. NaN and infinity give 1, but a huge finite factor gives the
// largest scale that fits.
TEST_P(WholeScaleTest, NearestWholeScaleThatFits) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(kit::WholeScale(c.desktop, Client, Frame, c.room), c.scale) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeScaleTest,
    testing::Values(ScaleCase{"96 dpi", 1.0, {1920, 1080}, 1},
                    ScaleCase{"120 dpi (125 %) rounds down", 1.25, {2560, 1600}, 1},
                    ScaleCase{"144 dpi (150 %): halves up", 1.5, {2560, 1600}, 2},
                    ScaleCase{"just under a half", 1.4999, {2560, 1600}, 1},
                    ScaleCase{"175 %", 1.75, {2560, 1600}, 2},
                    ScaleCase{"192 dpi", 2.0, {2560, 1600}, 2},
                    ScaleCase{"250 % halves up to 3", 2.5, {3840, 2160}, 3},
                    ScaleCase{"3x lowered to what fits", 3.0, {1920, 1080}, 2},
                    // The frame's room decides at the edge: 2 * 580 + 16 = 1176.
                    ScaleCase{"2x with exactly the frame's room", 2.0, {1176, 866}, 2},
                    ScaleCase{"2x without the frame's width", 2.0, {1170, 866}, 1},
                    ScaleCase{"2x without the frame's height", 2.0, {1176, 850}, 1},
                    ScaleCase{"a screen smaller than the window", 2.0, {320, 240}, 1},
                    ScaleCase{"below 1", 0.5, {1920, 1080}, 1},
                    ScaleCase{"not a number", std::nan(""), {1920, 1080}, 1},
                    ScaleCase{"infinite", std::numeric_limits<double>::infinity(), {2560, 1600}, 1},
                    ScaleCase{"beyond any int: what fits", 1e300, {3840, 2160}, 5}));

struct PlaceCase {
    const char* what;
    Point wanted;
    // Size with the frame included: 580 + 16 = 596 by 409 + 48 = 457.
    Size outer;
    Rect work;
    Point placed;
};

class PlaceInsideTest : public testing::TestWithParam<PlaceCase> {};

// Each axis is settled on its own. With a right edge of 788, x moves back to 788 - 596 = 192 while
// y stays 132. On an axis where the window is larger than the work area, the area's left or top
// edge wins, so the window's top-left corner stays in view.
TEST_P(PlaceInsideTest, DescribedPlaceOrNearestInside) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(kit::PlaceInside(c.wanted, c.outer, c.work), c.placed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceInsideTest,
    testing::Values(
        PlaceCase{"fits at its place", {193, 132}, {596, 457}, {0, 0, 1920, 1080}, {193, 132}},
        PlaceCase{"fits exactly", {193, 132}, {596, 457}, {0, 0, 789, 589}, {193, 132}},
        PlaceCase{"one pixel too narrow", {193, 132}, {596, 457}, {0, 0, 788, 589}, {192, 132}},
        PlaceCase{"a panel at the top", {193, 132}, {596, 457}, {0, 200, 1024, 768}, {193, 200}},
        PlaceCase{"a panel at the left", {193, 132}, {596, 457}, {300, 0, 1024, 768}, {300, 132}},
        PlaceCase{"smaller than the window", {193, 132}, {596, 457}, {0, 0, 320, 240}, {0, 0}},
        PlaceCase{"taller only", {193, 132}, {596, 457}, {0, 24, 1280, 400}, {193, 24}},
        PlaceCase{
            "a second screen's area", {193, 132}, {596, 457}, {1920, 0, 3840, 1080}, {1920, 132}}));

} // namespace
