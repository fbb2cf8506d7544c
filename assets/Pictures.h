// The pictures as the window shows them, made at build time from the BMPs
// and the icon of assets/ (patamoko-prepare) and embedded uncompressed, so
// that showing them decodes, converts and copies nothing. The BMPs stay
// embedded too, for whoever asks for a picture's own pixels. Plain C++;
// the same as Qt images and icons: PictureImages.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace pictures {

struct Prepared {
    const char* name;  // as the manifest names it
    const char* file;  // the BMP in assets/
    int width, height; // the picture's own size
    // Made see-through where the picture has its key colour (premultiplied
    // ARGB32), or opaque (RGB32).
    bool keyed;
    int drawnWidth, drawnHeight; // the size it is drawn at
    // The part of that the window ever shows, from the top left.
    int shownWidth, shownHeight;
    const uint32_t* pixels; // shownWidth x shownHeight
};

struct IconImage {
    int size;               // square
    const uint32_t* pixels; // premultiplied ARGB32
};

// A push button's bevel as the style drew it at build time, in every state
// a button can be in, for the picture buttons' size at a ratio of 1.
struct BevelLook {
    uint32_t state;         // QStyle::State
    const uint32_t* pixels; // width x height, premultiplied ARGB32
};

struct Bevels {
    const char* style; // QStyle::name()
    int width, height;
    // The palette it was drawn with: for every group and role in order, the
    // brush's style and its colour (ARGB).
    const uint32_t* palette;
    int paletteCount; // pairs
    uint32_t states;  // the state bits drawn over
    const BevelLook* looks;
    int lookCount;
};

// nullptr when there is no such picture.
const Prepared* Find(std::string_view name);

// Opaque pixels (0xFFRRGGBB), row by row, `width` a row, kept alive by
// `keep`.
struct Decoded {
    int width, height;
    const uint32_t* pixels;
    std::shared_ptr<const void> keep;
};

// The picture itself as the BMP holds it, decoded when asked for (with
// Qt, in PictureImages.cpp: a build without Qt brings its own).
Decoded Original(const Prepared& picture);

// The images of the window's and the application's icon; file is its name
// in assets/ (a std::runtime_error for any other).
std::span<const IconImage> Icon(std::string_view file);

// The table patamoko-prepare writes.
extern const Prepared PreparedPictures[];
extern const int PreparedCount;
extern const IconImage IconImages[];
extern const int IconImageCount;
extern const char* const IconName;
extern const Bevels PushButtonBevels;

} // namespace pictures
