// Where things stand in the game window, in client pixels of the layout
// (made at 96 dpi): one source for the window's layout, its display of the
// puzzle and the picture generator's composite. Plain C++, no Qt.
#pragma once

namespace places {

struct Place {
    int left, top;
};

inline constexpr int ClientWidth = 580;
inline constexpr int ClientHeight = 409;
// The outer frame's top-left corner on the screen.
inline constexpr Place WindowOrigin = {193, 132};

// The background picture, drawn enlarged and cut off at the client's right edge.
inline constexpr int BackgroundWidth = 634;
inline constexpr int BackgroundHeight = 409;
inline constexpr Place BoardGrid = {4, 2};  // Image1
inline constexpr Place GoalGrid = {362, 2}; // Image5
inline constexpr Place Banner = {4, 352};   // Image4

// Cell places by column and row; the goal's steps alternate 41 and 42.
inline constexpr int BoardLeft[5] = {8, 77, 146, 215, 284};
inline constexpr int BoardTop[5] = {6, 75, 144, 213, 282};
inline constexpr int GoalLeft[5] = {366, 407, 449, 490, 532};
inline constexpr int GoalTop[5] = {6, 47, 89, 130, 172};

// The frame by position 1..9 (keypad layout); index 0 is unused. Each lies
// 4 pixels left of and above the top-left cell of its block.
inline constexpr Place WakuPlaces[10] = {{0, 0},   {4, 140},  {73, 140}, {142, 140}, {4, 71},
                                         {73, 71}, {142, 71}, {4, 2},    {73, 2},    {142, 2}};

// The six picture buttons: two rows of three, each 70x63.
inline constexpr int ButtonLeft[3] = {357, 432, 507};
inline constexpr int ButtonTop[2] = {218, 286}; // upper row, lower row
inline constexpr int ButtonWidth = 70;
inline constexpr int ButtonHeight = 63;

} // namespace places
