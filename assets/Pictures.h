// The pictures as the window shows them, made at build time from the BMPs
// and the icon of assets/ (patamoko-prepare) and embedded uncompressed, so
// that showing them decodes, converts and copies nothing. The BMPs stay
// embedded too, for whoever asks for a picture's own pixels.
#pragma once

#include <QIcon>
#include <QImage>

#include <cstdint>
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

// The prepared pixels as an image over the embedded data (read-only; a
// change copies them first).
QImage Shown(const Prepared& picture);

// The picture itself as the BMP holds it, decoded.
QImage Original(const Prepared& picture);

// The window's and the application's icon, from its embedded images; file
// is its name in assets/.
QIcon Icon(std::string_view file);

// The table patamoko-prepare writes.
extern const Prepared PreparedPictures[];
extern const int PreparedCount;
extern const IconImage IconImages[];
extern const int IconImageCount;
extern const char* const IconName;
extern const Bevels PushButtonBevels;

} // namespace pictures
