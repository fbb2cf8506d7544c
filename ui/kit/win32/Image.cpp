/*
 * Shows pictures in image controls and copies parts of one picture onto another. A picture has
 * three possible sources, asked in this order by PictureSize and Pixels: pixels the control owns,
 * a prepared picture, or a blank size that reads as white. The setters and CopyRect change that
 * state and then call PictureChanged, where Prepare turns it into the bitmap to show. Paint makes
 * a GDI surface from that bitmap when one is first needed at a scale, through a cache that
 * controls share. Without PictureChanged the old bitmap would stay on screen.
 */
#include "Controls.h"
#include "Manifest.h"

#include <oleacc.h>

#include <algorithm>

namespace win32 {

kit::Bitmap OwnedBitmap(int width, int height, kit::PixelFormat format,
                        std::vector<uint32_t> pixels) {
    // The vector moves into shared storage that `keep` holds on to, so the raw `pixels` pointer
    // stays valid after this function returns.
    auto kept = std::make_shared<std::vector<uint32_t>>(std::move(pixels));
    kit::Bitmap b;
    b.width = width;
    b.height = height;
    b.format = format;
    b.pixels = kept->data();
    b.keep = kept;
    return b;
}

Surface::Surface(const kit::Bitmap& bitmap, int scale)
    : width_(bitmap.width * scale), height_(bitmap.height * scale),
      blended_(bitmap.format == kit::PixelFormat::Argb32Premultiplied) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_; // top-down, as the pixels are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // On failure dc_ stays null, which makes Draw do nothing.
    if (!bitmap_)
        return;
    // 0xAARRGGBB in memory is GDI's BGRA: the rows go over as they are,
    // each pixel a scale x scale block.
    auto* out = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height_; ++y) {
        // Integer division repeats each picture row `scale` times: at scale 2, device rows 4 and 5
        // both read row 2.
        const uint32_t* in = bitmap.pixels + std::size_t(y / scale) * bitmap.width;
        uint32_t* row = out + std::size_t(y) * width_;
        if (scale == 1) {
            std::copy(in, in + width_, row);
        } else {
            for (int x = 0; x < width_; ++x)
                row[x] = in[x / scale];
        }
    }
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
}

Surface::~Surface() {
    if (dc_) {
        // GDI will not delete a bitmap that is still selected into a DC, so the old one goes back
        // first.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
}

void Surface::Draw(HDC dc, int x, int y, int width, int height) const {
    if (!dc_)
        return;
    // Source and destination have the same size, so nothing is stretched here. A larger control
    // leaves its rest undrawn, and GdiAlphaBlend would fail on a source area reaching beyond the
    // bitmap.
    width = std::min(width, width_);
    height = std::min(height, height_);
    if (width <= 0 || height <= 0)
        return;
    if (blended_) {
        const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, x, y, width, height, dc_, 0, 0, width, height, over);
    } else {
        BitBlt(dc, x, y, width, height, dc_, 0, 0, SRCCOPY);
    }
}

// The key holds the address of the pixels, not their contents: pixels changed in place would still
// find the old surface. The map holds weak pointers, so a surface lives only as long as somebody
// else holds it.
std::shared_ptr<Surface> SurfaceFor(const kit::Bitmap& bitmap, int scale) {
    using Key = std::tuple<const uint32_t*, int, int, int, int>;
    static std::map<Key, std::weak_ptr<Surface>> made;
    const Key key{bitmap.pixels, bitmap.width, bitmap.height, int(bitmap.format), scale};
    if (auto it = made.find(key); it != made.end())
        if (auto surface = it->second.lock())
            return surface;
    // Drop what no control shows any more before adding.
    for (auto it = made.begin(); it != made.end();)
        it = it->second.expired() ? made.erase(it) : std::next(it);
    auto surface = std::make_shared<Surface>(bitmap, scale);
    made[key] = surface;
    return surface;
}

namespace {

// Nearest-neighbour copy of `from` (fw x fh) rectangle `src` onto `to`
// (tw x th) rectangle `dst`, both clipped to their bitmaps.
void CopyScaled(const std::vector<uint32_t>& from, int fw, int fh, const kit::Rect& src,
                std::vector<uint32_t>& to, int tw, int th, const kit::Rect& dst) {
    // An empty `dst` would divide by zero below.
    if (src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0)
        return;
    for (int y = std::max(dst.top, 0); y < std::min(dst.bottom, th); ++y) {
        // Measured from the unclipped edge of `dst`, so clipping does not shift the picture. With
        // 3 source rows onto 6, row 5 reads 5 * 3 / 6 = 2. The product is taken in 64 bits so that
        // large sizes do not overflow.
        const int sy = src.top + int((long long)(y - dst.top) * src.Height() / dst.Height());
        // Target pixels whose source lies outside its bitmap keep what they had.
        if (sy < 0 || sy >= fh)
            continue;
        for (int x = std::max(dst.left, 0); x < std::min(dst.right, tw); ++x) {
            const int sx = src.left + int((long long)(x - dst.left) * src.Width() / dst.Width());
            if (sx >= 0 && sx < fw)
                to[std::size_t(y) * tw + x] = from[std::size_t(sy) * fw + sx];
        }
    }
}

// Straight ARGB32 from a bitmap of either format (the prepared pictures'
// see-through pixels are fully transparent or opaque).
std::vector<uint32_t> Straight(const kit::Bitmap& b) {
    std::vector<uint32_t> out(b.pixels, b.pixels + std::size_t(b.width) * b.height);
    if (b.format == kit::PixelFormat::Rgb32)
        for (uint32_t& p : out)
            p |= 0xFF000000u;
    return out;
}

} // namespace

kit::Size ImageNative::PictureSize() const {
    if (own)
        return ownSize;
    if (prepared)
        return prepared->size;
    return blank;
}

std::vector<uint32_t> ImageNative::Pixels() const {
    if (own)
        return *own;
    if (prepared) {
        if (prepared->original)
            return Straight(prepared->original());
        // Without the picture's own pixels its prepared ones stand in where
        // they are of its size.
        const kit::Bitmap& s = prepared->shown;
        if (s.width == prepared->size.width && s.height == prepared->size.height)
            return Straight(s);
    }
    // A blank picture reads as opaque white; a size of zero gives an empty vector.
    const kit::Size size = PictureSize();
    return std::vector<uint32_t>(std::size_t(size.width) * size.height, 0xFFFFFFFFu);
}

// Gives pixels that may be written to, copying on the first write. Afterwards the control's own
// pixels are its only source, so the caller has to finish with PictureChanged.
std::vector<uint32_t>& ImageNative::OwnPixels() {
    if (!own) {
        // Read before `own` is set, since from then on PictureSize answers with ownSize.
        const kit::Size size = PictureSize();
        own = std::make_shared<std::vector<uint32_t>>(Pixels());
        ownSize = size;
    } else if (own.use_count() > 1) {
        own = std::make_shared<std::vector<uint32_t>>(*own); // shared: copied first
    }
    prepared.reset();
    blank = {};
    return *own;
}

bool ImageNative::Covers(kit::Size s, kit::Size target) const {
    if (s == target)
        return true;
    if (s.width > target.width || s.height > target.height)
        return false;
    // Or all of the control that the form's client area shows.
    const kit::Size client = form->native().client;
    const int right = std::min(bounds.left + target.width, client.width);
    const int bottom = std::min(bounds.top + target.height, client.height);
    // With the control at 10, a target 100 wide and a client 100 wide, `right` is 100, so a
    // prepared picture 90 wide is enough: 10 + 90 reaches the edge.
    return bounds.left + s.width >= right && bounds.top + s.height >= bottom;
}

void ImageNative::Prepare() {
    const kit::Size size = PictureSize();
    // The surface belongs to the bitmap about to be replaced; Paint makes a new one when it finds
    // none.
    surface.reset();
    showsPrepared = false;
    if (size.width <= 0 || size.height <= 0) {
        shown = {};
        return;
    }
    // Changes the bounds without telling anyone: PictureChanged reports it with the bounds it
    // saved beforehand. Stretching takes precedence over autoSize.
    if (autoSize && !stretch)
        bounds = {bounds.left, bounds.top, bounds.left + size.width, bounds.top + size.height};
    const kit::Size target = Target();
    // The prepared pixels serve only if they were made with the same transparency and cover what
    // will be seen; otherwise the picture is built from Pixels.
    if (prepared && prepared->transparent == transparent &&
        Covers({prepared->shown.width, prepared->shown.height}, target)) {
        shown = prepared->shown;
        showsPrepared = true;
        return;
    }
    std::vector<uint32_t> pixels = Pixels();
    if (transparent && !pixels.empty()) {
        // The key colour is the picture's own bottom-left pixel's.
        const manifest::Point at = manifest::KeyColourPixel(size.width, size.height);
        // The top byte is dropped, so only the colour counts as the key.
        const uint32_t key = pixels[std::size_t(at.y) * size.width + at.x] & 0x00FFFFFFu;
        for (uint32_t& p : pixels)
            p = manifest::MaskPixel(p, key);
    }
    const int w = std::max(target.width, 0), h = std::max(target.height, 0);
    std::vector<uint32_t> out(std::size_t(w) * h);
    CopyScaled(pixels, size.width, size.height, {0, 0, size.width, size.height}, out, w, h,
               {0, 0, w, h});
    shown = OwnedBitmap(
        w, h, transparent ? kit::PixelFormat::Argb32Premultiplied : kit::PixelFormat::Rgb32,
        std::move(out));
}

kit::Size ImageNative::Target() const {
    return stretch ? kit::Size{bounds.Width(), bounds.Height()} : PictureSize();
}

void ImageNative::PictureChanged() {
    const kit::Rect before = bounds;
    Prepare();
    // Called on the base class by name: the override here could run Prepare a second time.
    TControl::Native::Placed(before, visible);
}

// Without stretching, a new size alone needs no new pixels, as Draw cuts the picture to the
// control.
void ImageNative::Placed(const kit::Rect& before, bool wasVisible) {
    const bool resized = before.Width() != bounds.Width() || before.Height() != bounds.Height();
    const bool moved = before.left != bounds.left || before.top != bounds.top;
    // Stretched to a new size, or moved where a picture cut at the client's
    // edge no longer covers the control: prepared again.
    if (shown.pixels && ((resized && stretch) || (moved && showsPrepared &&
                                                  !Covers({shown.width, shown.height}, Target()))))
        Prepare();
    TControl::Native::Placed(before, wasVisible);
}

void ImageNative::Paint(HDC dc, int scale) {
    if (!shown.pixels)
        return;
    // Made at the first paint after Prepare, and again when the scale changes.
    if (!surface || surfaceScale != scale) {
        surface = SurfaceFor(shown, scale);
        surfaceScale = scale;
    }
    const RECT r = DeviceRect();
    surface->Draw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

long ImageNative::Role() const {
    return ROLE_SYSTEM_GRAPHIC;
}

} // namespace win32

namespace {
win32::ImageNative& Of(const TImage& image) {
    // Holds because TImage's constructor always makes an ImageNative.
    return static_cast<win32::ImageNative&>(image.native());
}
} // namespace

kit::Rect TCanvas::ClipRect() const {
    const kit::Size size = Of(owner_).PictureSize();
    return {0, 0, size.width, size.height};
}

void TCanvas::CopyRect(const kit::Rect& dest, TCanvas& source, const kit::Rect& sourceRect) {
    win32::ImageNative& to = Of(owner_);
    const win32::ImageNative& from = Of(source.owner_);
    const kit::Size size = to.PictureSize();
    const kit::Rect whole{0, 0, size.width, size.height};
    const kit::Size fromSize = from.PictureSize();
    // Both rectangles must be the whole picture and the sizes equal, so that no pixel needs
    // scaling or clipping.
    if (dest == whole && sourceRect == whole && fromSize == size) {
        // A whole picture onto a whole picture of its size: the pixels are
        // shared (the first drawing on either copies them) and, shown the
        // same way, what is shown too.
        to.prepared = from.prepared;
        // Sharing raises the use count, by which OwnPixels knows to copy before writing.
        to.own = from.own;
        to.ownSize = from.ownSize;
        to.blank = from.blank;
    } else {
        // Taken as a copy before OwnPixels is called, so an image can be copied onto itself, even
        // where the rectangles overlap.
        const std::vector<uint32_t> pixels = from.Pixels();
        std::vector<uint32_t>& target = to.OwnPixels();
        win32::CopyScaled(pixels, fromSize.width, fromSize.height, sourceRect, target, size.width,
                          size.height, dest);
    }
    to.PictureChanged();
}

TImage::TImage(TForm& owner) : TControl(owner, std::make_unique<win32::ImageNative>()) {}

void TImage::SetPicture(const kit::PreparedPicture& picture) {
    win32::ImageNative& n = Of(*this);
    n.prepared = picture;
    // Own pixels would otherwise hide the new picture, as they are asked first.
    n.own.reset();
    n.blank = {};
    n.PictureChanged();
}

// An image without a picture takes the control's present size as its blank one. Later calls find
// that size and keep it, even if the control has been resized since.
TCanvas& TImage::Canvas() {
    win32::ImageNative& n = Of(*this);
    const kit::Size size = n.PictureSize();
    if (size.width <= 0 || size.height <= 0)
        n.blank = {Width(), Height()}; // made when first drawn on or read
    return canvas_;
}

void TImage::SetAutoSize(bool on) {
    // Switching this off leaves the bounds as they are; they do not return to an earlier size.
    Of(*this).autoSize = on;
    Of(*this).PictureChanged();
}

void TImage::SetStretch(bool on) {
    Of(*this).stretch = on;
    Of(*this).PictureChanged();
}

void TImage::SetTransparent(bool on) {
    Of(*this).transparent = on;
    Of(*this).PictureChanged();
}
