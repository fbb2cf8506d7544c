// The see-through rule of transparent pictures.
#pragma once

#include <QImage>

// A copy of `picture` in which every pixel of its key colour, the colour of
// its bottom-left pixel, is fully transparent and every other pixel opaque.
// Near-key colours stay drawn: the match is exact.
QImage MaskKeyColour(const QImage& picture);
