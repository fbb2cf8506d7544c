// The see-through rule of the manifest (manifest::KeyColourPixel) applied
// to an image.
#pragma once

#include <QImage>

// A copy of `picture` in which every pixel of its key colour, the colour of
// its bottom-left pixel, is fully transparent and every other pixel opaque.
// Near-key colours stay drawn: the match is exact.
QImage MaskKeyColour(const QImage& picture);
