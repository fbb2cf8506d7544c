// The six button glyphs: a raised tile with a bevel and an engraved symbol.
#include "Art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

constexpr int Width = 64;
constexpr int Height = 57;
constexpr int Bevel = 4;
constexpr double EdgeWidth = 3.5;  // width of the engraved edge
constexpr int SubSamples = 4;      // per axis
constexpr int DarkEdge = 0x45;     // #454580, edges facing up or left
constexpr int LightEdge = 0xBA;    // #BABA80, edges facing down or right
constexpr int DarkSideMin = 0x6A;  // faintest shade of the dark side
constexpr int LightSideMin = 0x98; // faintest shade of the light side
constexpr int FirstRampLevel = DarkEdge;
constexpr int PaddingGreys = 64;

struct Vec {
    double x, y;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator*(double k, Vec a) {
    return {k * a.x, k * a.y};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
double Length(Vec a) {
    return std::sqrt(Dot(a, a));
}
Vec Normalised(Vec a) {
    return (1.0 / Length(a)) * a;
}
Vec Perp(Vec a) {
    return {-a.y, a.x};
}

// Signed distances, negative inside.
double DiscDistance(Vec p, Vec centre, double radius) {
    return Length(p - centre) - radius;
}

double BoxDistance(Vec p, Vec lo, Vec hi) {
    const double dx = std::max(lo.x - p.x, p.x - hi.x);
    const double dy = std::max(lo.y - p.y, p.y - hi.y);
    if (dx <= 0 && dy <= 0)
        return std::max(dx, dy);
    return Length({std::max(dx, 0.0), std::max(dy, 0.0)});
}

// Distance to the line a-b, negative on the side Perp(b - a) points to.
double HalfPlaneDistance(Vec p, Vec a, Vec b) {
    const Vec n = Normalised(Perp(b - a));
    return -Dot(p - a, n);
}

double TriangleDistance(Vec p, Vec a, Vec b, Vec c) {
    if (Dot(Perp(b - a), c - a) < 0)
        std::swap(b, c);
    return std::max(
        {HalfPlaneDistance(p, a, b), HalfPlaneDistance(p, b, c), HalfPlaneDistance(p, c, a)});
}

// The disc whose rim passes through a and b, lying on the side Perp(b - a)
// points to and bulging `sagitta` past the chord: a convex curved side.
double BulgedSideDistance(Vec p, Vec a, Vec b, double sagitta) {
    const double chord = Length(b - a);
    const double radius = (chord * chord / 4 + sagitta * sagitta) / (2 * sagitta);
    const Vec mid = 0.5 * (a + b);
    const Vec inward = Normalised(Perp(b - a));
    return DiscDistance(p, mid + (radius - sagitta) * inward, radius);
}

// A straight arrow along `axis` (unit vector pointing from the tip to the
// tail): a broad head with convex sides and a concave back, and a shaft.
double ArrowDistance(Vec p, Vec tip, Vec axis, double length, double headLength,
                     double headHalfWidth, double shaftHalfWidth) {
    const Vec side = Perp(axis);
    const Vec barbBase = tip + headLength * axis;
    const Vec barb1 = barbBase + headHalfWidth * side;
    const Vec barb2 = barbBase - headHalfWidth * side;
    // Orient each side so that the head lies on its left.
    const bool ccw = Dot(Perp(barb1 - tip), barb2 - tip) > 0;
    const double side1 =
        ccw ? BulgedSideDistance(p, tip, barb1, 2.0) : BulgedSideDistance(p, barb1, tip, 2.0);
    const double side2 =
        ccw ? BulgedSideDistance(p, barb2, tip, 2.0) : BulgedSideDistance(p, tip, barb2, 2.0);
    // Concave back: a circle through both barbs, a little in on the axis.
    const double notch = 3.5;
    const double backRadius = (notch * notch + headHalfWidth * headHalfWidth) / (2 * notch);
    const Vec backCentre = barbBase + (backRadius - notch) * axis;
    const double head = std::max({side1, side2, -DiscDistance(p, backCentre, backRadius)});

    // The shaft runs from inside the head to the tail, in local coordinates.
    const Vec local = {Dot(p - tip, axis), Dot(p - tip, side)};
    const double shaft =
        BoxDistance(local, {headLength - notch - 2.0, -shaftHalfWidth}, {length, shaftHalfWidth});
    return std::min(head, shaft);
}

// A thick ring open at the bottom with an arrow head at its lower-left end,
// turning counter-clockwise on the screen.
double TurnArrowDistance(Vec p) {
    const Vec centre = {32.0, 29.0};
    const double mid = 14.5, halfThick = 5.5;
    // Half-angle of the opening, about 49 degrees, given by its sine and
    // cosine so that no trigonometry is needed.
    const Vec endRay = Normalised({0.75, 0.66});
    const double sg = endRay.x, cg = endRay.y;
    // The ring runs on some 15 degrees under the head, so that the seam
    // between the two lies inside the symbol and leaves no engraved line.
    const Vec underHead = Normalised({0.55, 0.835});
    const Vec q = p - centre;
    const double ring = std::abs(Length(q) - mid) - halfThick;
    // The opening: the cone between the two end rays around straight down.
    const Vec nLeft = {underHead.y, underHead.x}, nRight = {-cg, sg};
    const double opening = std::max(-Dot(q, nLeft), -Dot(q, nRight));
    const double arc = std::max(ring, -opening);

    // Head at the left end, pointing along the turn, into the opening.
    const Vec radial = {-sg, cg};
    const Vec along = {cg, sg};
    const Vec base = centre + mid * radial;
    const double reach = halfThick + 5.0;
    const Vec outer = base + reach * radial;
    const Vec inner = base - reach * radial;
    const Vec tip = base + 13.0 * along;
    const double head = TriangleDistance(p, outer, inner, tip);
    return std::min(arc, head);
}

using Shape = std::function<double(Vec)>;

Shape SymbolOf(Glyph glyph) {
    const double cx = 32.0, cy = 28.5;
    const auto mirror = [](const Shape& s) { return [s](Vec p) { return s({64.0 - p.x, p.y}); }; };
    const Shape left = [=](Vec p) {
        return ArrowDistance(p, {cx - 23.5, cy}, {1, 0}, 47.0, 21.0, 18.0, 6.0);
    };
    const Shape down = [=](Vec p) {
        return ArrowDistance(p, {cx, cy + 21.0}, {0, -1}, 42.0, 19.0, 18.0, 6.0);
    };
    const Shape up = [=](Vec p) {
        return ArrowDistance(p, {cx, cy - 21.0}, {0, 1}, 42.0, 19.0, 18.0, 6.0);
    };
    switch (glyph) {
    case Glyph::ArrowLeft:
        return left;
    case Glyph::ArrowRight:
        return mirror(left);
    case Glyph::ArrowDown:
        return down;
    case Glyph::ArrowUp:
        return up;
    case Glyph::TurnCcw:
        return TurnArrowDistance;
    case Glyph::TurnCw:
        return mirror(TurnArrowDistance);
    }
    return left;
}

// Grey level (r = g, blue fixed at 0x80) of one point of the face.
double FaceLevel(const Shape& shape, Vec p) {
    const double d = shape(p);
    if (d >= 0 || d < -EdgeWidth)
        return 128.0;
    // Outward normal from the distance field; it decides the light.
    const double h = 0.25;
    const Vec n = {shape({p.x + h, p.y}) - shape({p.x - h, p.y}),
                   shape({p.x, p.y + h}) - shape({p.x, p.y - h})};
    const double len = Length(n);
    const double facing = len > 0 ? (n.x + n.y) / (len * std::sqrt(2.0)) : 0.0;
    // The symbol is sunk into the face and lit from the upper left: edges
    // facing up or left are its shaded walls (a few slate shades), edges
    // facing down or right its lit walls (a few olive shades). Even an edge
    // lit from the side stays clearly darker or lighter than the face.
    const double strength = std::round(std::min(1.0, std::abs(facing) * 1.8) * 3.0) / 3.0;
    if (facing < 0)
        return DarkSideMin + (DarkEdge - DarkSideMin) * strength;
    return LightSideMin + (LightEdge - LightSideMin) * strength;
}

struct BevelSet {
    QRgb key;
    QRgb olive[Bevel]; // top and left, from the outside in
    QRgb slate[Bevel]; // bottom and right, from the outside in
};

BevelSet BevelFor(Glyph glyph) {
    BevelSet set = {qRgb(0x7C, 0x7C, 0x81),
                    {qRgb(0xA7, 0xA7, 0x72), qRgb(0xAC, 0xAC, 0x71), qRgb(0xAC, 0xAC, 0x71),
                     qRgb(0xA0, 0xA0, 0x75)},
                    {qRgb(0x53, 0x53, 0x8E), qRgb(0x4F, 0x4F, 0x8F), qRgb(0x4F, 0x4F, 0x8F),
                     qRgb(0x5F, 0x5F, 0x8A)}};
    if (glyph == Glyph::ArrowLeft) {
        // The first button's tile is a shade darker, key colour included.
        const auto darker = [](QRgb c) { return qRgb(qRed(c) - 3, qGreen(c) - 3, qBlue(c) - 3); };
        set.key = darker(set.key);
        for (int i = 0; i < Bevel; ++i) {
            set.olive[i] = darker(set.olive[i]);
            set.slate[i] = darker(set.slate[i]);
        }
    }
    return set;
}

} // namespace

QImage DrawGlyph(Glyph glyph) {
    const BevelSet bevel = BevelFor(glyph);
    const QRgb face = qRgb(0x80, 0x80, 0x80);

    // One fixed palette per bevel set: key first, face, bevel, the full
    // engraving ramp from slate to olive, and a neutral grey ramp, so that
    // every glyph indexes the same table whatever its symbol uses.
    QList<QRgb> palette = {bevel.key, face};
    const auto addUnique = [&palette](QRgb c) {
        if (!palette.contains(c))
            palette.append(c);
    };
    for (int i = 0; i < Bevel; ++i) {
        addUnique(bevel.olive[i]);
        addUnique(bevel.slate[i]);
    }
    const int rampStart = static_cast<int>(palette.size());
    for (int level = FirstRampLevel; level <= LightEdge; ++level)
        palette.append(qRgb(level, level, 0x80)); // #808080 sits in the ramp
    palette.removeAt(rampStart + (0x80 - FirstRampLevel));
    for (int i = 0; i < PaddingGreys; ++i)
        palette.append(qRgb(2 + 4 * i, 2 + 4 * i, 2 + 4 * i));

    QImage image = NewPicture(Width, Height, QImage::Format_Indexed8);
    image.setColorTable(palette);
    const auto indexOf = [&palette](QRgb c) { return static_cast<uint>(palette.indexOf(c)); };

    const Shape shape = SymbolOf(glyph);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const int top = y, left = x, bottom = Height - 1 - y, right = Width - 1 - x;
            const int lit = std::min(top, left), shaded = std::min(bottom, right);
            QRgb c = face;
            if (std::min(lit, shaded) < Bevel) {
                // The corners where olive meets slate are split on the
                // diagonal; the diagonal itself takes the key colour.
                if (lit == shaded)
                    c = bevel.key;
                else if (lit < shaded)
                    c = bevel.olive[lit];
                else
                    c = bevel.slate[shaded];
                image.setPixel(x, y, indexOf(c));
                continue;
            }
            double sum = 0;
            for (int j = 0; j < SubSamples; ++j)
                for (int i = 0; i < SubSamples; ++i)
                    sum +=
                        FaceLevel(shape, {x + (i + 0.5) / SubSamples, y + (j + 0.5) / SubSamples});
            const int level = static_cast<int>(std::floor(sum / (SubSamples * SubSamples) + 0.5));
            image.setPixel(x, y, indexOf(qRgb(level, level, 0x80)));
        }
    }
    return image;
}
