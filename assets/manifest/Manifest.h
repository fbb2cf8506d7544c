// Every picture the game ships, one row each: what it is called, its file
// in assets/, its size, whether its key colour is see-through, the size it
// is shown at, and whether tools/artgen draws it. The prepare tool, the
// generator, its contact sheet, the layout, CMake and the artwork tests all
// read this table. Plain C++, no Qt.
#pragma once

#include "Places.h"

#include <cstdint>
#include <iterator>
#include <string_view>

namespace manifest {

struct Size {
    int width = 0, height = 0;
};

enum class Kind {
    Picture, // shown by a picture control
    Glyph,   // shown on a picture button, over its face
    Icon,    // the window's and the application's icon (.ico)
};

struct Picture {
    const char* name;      // what the program asks for
    const char* file;      // in assets/
    Size size;             // the file's own
    bool seeThrough;       // pixels of its key colour (KeyColourPixel) are not drawn
    Size shown = {};       // the size it is drawn at; {0, 0}: its own
    int seenWidth = 0;     // the columns the window ever shows of it; 0: all
    bool generated = true; // drawn by tools/artgen; false: an artist's file, kept as it is
    Kind kind = Kind::Picture;

    constexpr Size Shown() const { return shown.width ? shown : size; }
};

// CMake reads the file names from the rows below (Pictures.cmake): keep one
// row on one line, starting with its name and file.
// clang-format off
inline constexpr Picture Pictures[] = {
    // Wider than the window: the columns beyond its right edge are never seen.
    {"Image3", "Image3.bmp", {317, 205}, false, {places::BackgroundWidth, places::BackgroundHeight}, places::ClientWidth},
    {"Image1", "Image1.bmp", {350, 350}, true},
    {"Image4", "Image4.bmp", {112, 53}, false},
    {"Image5", "Image5.bmp", {210, 211}, true},
    {"Waku", "Waku.bmp", {210, 211}, true},
    {"Koma1", "Koma1.bmp", {64, 64}, true},
    {"Koma2", "Koma2.bmp", {64, 64}, true},
    // Stretched to the goal's cells, whatever their own size.
    {"Koma1s", "Koma1s.bmp", {36, 36}, true, {36, 36}},
    {"Koma2s", "Koma2s.bmp", {36, 36}, true, {36, 36}},
    {"BotLeft", "BotLeft.bmp", {64, 57}, true, {}, 0, true, Kind::Glyph},
    {"BitBtn1", "BitBtn1.bmp", {64, 57}, true, {}, 0, true, Kind::Glyph},
    {"BitBtn2", "BitBtn2.bmp", {64, 57}, true, {}, 0, true, Kind::Glyph},
    {"BitBtn3", "BitBtn3.bmp", {64, 57}, true, {}, 0, true, Kind::Glyph},
    {"BitBtn4", "BitBtn4.bmp", {64, 57}, true, {}, 0, true, Kind::Glyph},
    {"BitBtn5", "BitBtn5.bmp", {64, 57}, true, {}, 0, true, Kind::Glyph},
    // 32x32 and 16x16; only its black is drawn.
    {"patamoko", "patamoko.ico", {32, 32}, true, {}, 0, true, Kind::Icon},
};
// clang-format on

inline constexpr int PictureCount = int(std::size(Pictures));

// The window's ground: pictures that lie where the layout puts them for
// good, right above the picture under them (`base`, at the window's top
// left), in this stacking order. The prepare tool draws them over the
// base at build time, so that the base's prepared pixels show them too: a
// kit leaves them out while they lie there, and the first frame touches
// none of their pixels.
struct Held {
    const char* name;
    places::Place at; // on the base
};
struct Ground {
    const char* base;
    Held held[3];
};
inline constexpr Ground WindowGround = {
    "Image3",
    {{"Image1", places::BoardGrid}, {"Image4", places::Banner}, {"Image5", places::GoalGrid}}};

// The row of `name`; a name without a row does not compile.
consteval const Picture& Find(std::string_view name) {
    for (const Picture& p : Pictures)
        if (name == p.name)
            return p;
    throw "no picture of that name in the manifest";
}

// The one icon.
consteval const Picture& Icon() {
    for (const Picture& p : Pictures)
        if (p.kind == Kind::Icon)
            return p;
    throw "no icon in the manifest";
}

// Files of the rows that are bitmaps (all but the icon).
constexpr int BitmapCount() {
    int n = 0;
    for (const Picture& p : Pictures)
        n += p.kind != Kind::Icon;
    return n;
}

// The key colour of a see-through picture is the colour of its bottom-left
// pixel; a pixel of exactly that colour (alpha aside) is not drawn, every
// other one is drawn opaque.
struct Point {
    int x, y;
};
constexpr Point KeyColourPixel(int width, int height) {
    (void)width;
    return {0, height - 1};
}
// One 0xAARRGGBB pixel with the key colour `key` (0xRRGGBB) left out: fully
// transparent black, or opaque.
constexpr uint32_t MaskPixel(uint32_t argb, uint32_t key) {
    return (argb & 0x00FFFFFFu) == key ? 0u : (argb | 0xFF000000u);
}

} // namespace manifest
