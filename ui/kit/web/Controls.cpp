// The components as elements of the page: pictures, labels, buttons, the
// edit and the memo. What the window sets is kept here and told to the
// browser (kit.js), which lays out, draws and sends the events back.
#include "Native.h"

#include <algorithm>
#include <string>

namespace {

// The slot number is the element's id, so finding a control takes one index. The table owns
// nothing: the constructor of a control fills its slot and the destructor sets it back to nullptr.
// Being a static inside a function, it exists before the first control asks for it.
std::vector<TControl*>& ControlsById() {
    static std::vector<TControl*> byId;
    return byId;
}

int Align(kit::HAlign a) {
    return a == kit::HAlign::Left ? 0 : a == kit::HAlign::Center ? 1 : 2;
}
int Align(kit::VAlign a) {
    return a == kit::VAlign::Top ? 0 : a == kit::VAlign::Center ? 1 : 2;
}

// `css` must stay alive through the call, as the family is passed as a pointer into its string.
// The setters below write `::SetFont`, since inside their classes the plain name would find the
// member.
void SetFont(int id, const kit::Font& font) {
    const CssFont css = ToCss(font);
    kit_control_set_font(id, css.family.c_str(), css.size, css.colour);
}

} // namespace

// The events of Application.cpp come through here with an id from the browser. One that is 0,
// negative, past the table or of a control already destroyed gives nullptr, on which their
// dynamic_cast also gives nullptr, so the event is dropped.
TControl* ControlOf(int id) {
    const auto& byId = ControlsById();
    return id > 0 && id < int(byId.size()) ? byId[id] : nullptr;
}

// The element is made in the initializer list, so `id` is known before TControl's constructor
// files the control under it. Kinds from Button on count as windowed, which rests on the order of
// ControlKind: Image and Label must stay before Button. The first windowed control of a form gets
// tab order 0, the next 1.
TControl::Native::Native(TForm& form, ControlKind kind)
    : form(form), kind(kind), id(kit_control_create(form.native().id, int(kind))) {
    if (kind >= ControlKind::Button)
        tabOrder = form.native().windowed++;
}

TControl::Native::~Native() {
    kit_control_destroy(id);
}

// A label that sizes itself sends -1 for both sizes and marks `bounds` as unmeasured. Until
// Bounds() is called, its right and bottom edges are stale; left and top hold good.
void TControl::Native::Place() {
    const bool sized = autoSize && kind == ControlKind::Label;
    kit_control_set_bounds(id, bounds.left, bounds.top, sized ? -1 : bounds.Width(),
                           sized ? -1 : bounds.Height());
    measured = !sized;
}

// Asks the browser for a size once after each Place() that left it open, then answers from
// `bounds`. Code that needs a width or height must come through here and not read `bounds`
// directly.
const kit::Rect& TControl::Native::Bounds() {
    if (!measured) {
        // Both sizes come in one int: 7864340 is 120 * 65536 + 20, so 120 wide and 20 high. This
        // holds while the height stays below 65536.
        const int size = kit_control_measure(id);
        bounds.right = bounds.left + size / 65536;
        bounds.bottom = bounds.top + size % 65536;
        measured = true;
    }
    return bounds;
}

void TControl::Native::ShowBitmap() {
    if (!bitmap) {
        kit_image_show(id, 0, 0, 0, 0);
        return;
    }
    // Pixels made for the control's size, or for all of it that the form
    // shows (a picture that reaches past the window's edge), are shown as
    // they are; others at the picture's size, or stretched to the control.
    const kit::Size client = form.native().client;
    // A control 100 wide at left 600 in a client 640 wide shows 40 pixels, so a bitmap 40 wide
    // counts as made for it if its height fits too. For a control wholly inside the form both
    // tests compare with the same size.
    const int seenWidth = std::min(bounds.Width(), client.width - bounds.left);
    const int seenHeight = std::min(bounds.Height(), client.height - bounds.top);
    const bool made = bitmapSize == kit::Size{bounds.Width(), bounds.Height()} ||
                      bitmapSize == kit::Size{seenWidth, seenHeight};
    kit::Size drawn = bitmapSize;
    if (stretch && !made)
        drawn = {bounds.Width(), bounds.Height()};
    // The mask is asked for where the control is transparent but the bitmap still has its key
    // colour; one with alpha is see-through already.
    kit_image_show(id, bitmap, drawn.width, drawn.height, transparent && !bitmapAlpha);
}

// The `::` is needed: in this scope the member Align hides the two functions that turn the enums
// into numbers.
void TControl::Native::Align() {
    kit_label_set_align(id, ::Align(halign), ::Align(valign), transparent);
}

// Enters the control in two lists, the form's for ownership and order, the table for events. The
// table grows to reach the id: with 3 slots and id 7 it becomes 8 long, and slots 3 to 6 hold
// nullptr.
TControl::TControl(TForm& owner, std::unique_ptr<Native> native) : native_(std::move(native)) {
    native_->control = this;
    owner.native().controls.push_back(this);
    auto& byId = ControlsById();
    if (int(byId.size()) <= native_->id)
        byId.resize(native_->id + 1, nullptr);
    byId[native_->id] = this;
}

// Leaving the form's list here is what lets the loop in ~TForm end, as it deletes the last control
// until the list is empty. The element itself goes after this body, when `native_` is destroyed,
// so both lists have already let go of the control by then.
TControl::~TControl() {
    auto& controls = native_->form.native().controls;
    controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
    ControlsById()[native_->id] = nullptr;
}

void TControl::SetName(const kit::Text& name) {
    kit_control_set_text(native_->id, int(ControlText::Name), name.c_str());
}

// The bounds are stored before Place() and ShowBitmap() read them. The bitmap is shown again
// because whether it is stretched depends on the control's size. A label that sizes itself keeps
// the new left and top, but its width and height come from the next measurement.
void TControl::SetBounds(int left, int top, int width, int height) {
    native_->bounds = {left, top, left + width, top + height};
    native_->Place();
    if (native_->bitmap)
        native_->ShowBitmap();
}

// `b` refers to the very bounds that SetBounds overwrites; that works because the four values are
// passed as ints, read before the call. SetTop and SetHeight rely on the same.
void TControl::SetLeft(int left) {
    const kit::Rect& b = native_->Bounds();
    SetBounds(left, b.top, b.Width(), b.Height());
}

void TControl::SetTop(int top) {
    const kit::Rect& b = native_->Bounds();
    SetBounds(b.left, top, b.Width(), b.Height());
}

void TControl::SetHeight(int height) {
    const kit::Rect& b = native_->Bounds();
    SetBounds(b.left, b.top, b.Width(), height);
}

void TControl::SetVisible(bool visible) {
    if (native_->visible == visible)
        return;
    native_->visible = visible;
    kit_control_set_visible(native_->id, visible);
}

// Left and Top need no measuring, which changes just the right and bottom edges. Width and Height
// go through Bounds() and may call the browser.
int TControl::Left() const {
    return native_->bounds.left;
}
int TControl::Top() const {
    return native_->bounds.top;
}
int TControl::Width() const {
    return native_->Bounds().Width();
}
int TControl::Height() const {
    return native_->Bounds().Height();
}
bool TControl::Visible() const {
    return native_->visible;
}

void TControl::SetHint(const kit::Text& hint) {
    kit_control_set_text(native_->id, int(ControlText::Hint), hint.c_str());
}

void TControl::SetSpokenName(const kit::Text& name) {
    kit_control_set_text(native_->id, int(ControlText::SpokenName), name.c_str());
}

void TControl::SetSpokenDescription(const kit::Text& description) {
    kit_control_set_text(native_->id, int(ControlText::SpokenDescription), description.c_str());
}

// The description is stored on the element first, so that it can be read again later, and then
// spoken at once.
void TControl::TellSpokenDescription(const kit::Text& description) {
    SetSpokenDescription(description);
    if (Application && Application->Listening())
        kit_tell(description.c_str());
}

// Pictures.

kit::Rect TCanvas::ClipRect() const {
    owner_.Canvas(); // a control without a picture gets its bitmap first
    const kit::Size s = owner_.native().bitmapSize;
    return {0, 0, s.width, s.height};
}

// Canvas() on both sides comes first: an image without a picture gets a blank bitmap there, so
// both ids below name real bitmaps.
void TCanvas::CopyRect(const kit::Rect& dest, TCanvas& source, const kit::Rect& sourceRect) {
    owner_.Canvas();
    source.owner_.Canvas();
    TControl::Native& to = owner_.native();
    const TControl::Native& from = source.owner_.native();
    const int result =
        kit_bitmap_copy(to.bitmap, dest.left, dest.top, dest.Width(), dest.Height(), from.bitmap,
                        sourceRect.left, sourceRect.top, sourceRect.Width(), sourceRect.Height());
    // Either the target became the source's picture, or the source's
    // see-through pixels were copied into it.
    to.bitmapAlpha = result == from.bitmap ? from.bitmapAlpha : to.bitmapAlpha || from.bitmapAlpha;
    // The copy may answer with another id than the target had. The control has to take it over, or
    // it would go on showing the old bitmap.
    to.bitmap = result;
    to.ShowBitmap();
}

TImage::TImage(TForm& owner)
    : TControl(owner, std::make_unique<Native>(owner, ControlKind::Image)) {}

// Takes a picture by its prepared name where it has one, otherwise from raw pixels. `bitmapSize`
// is what was made for the screen and `pictureSize` the picture's own, and auto-size goes by the
// latter. All fields are set before SetBounds, which shows the bitmap from them.
void TImage::SetPicture(const kit::PreparedPicture& picture) {
    Native& n = native();
    const kit::Bitmap& shown = picture.shown;
    n.bitmap = shown.prepared
                   ? kit_bitmap_prepared(shown.prepared, shown.width, shown.height)
                   : kit_bitmap_pixels(shown.pixels, shown.width, shown.height,
                                       shown.format == kit::PixelFormat::Argb32Premultiplied);
    n.bitmapSize = {shown.width, shown.height};
    n.pictureSize = picture.size;
    n.bitmapAlpha = picture.transparent;
    if (n.autoSize)
        SetBounds(Left(), Top(), n.pictureSize.width, n.pictureSize.height);
    n.ShowBitmap();
}

// The blank bitmap takes the control's size at the first call, so the bounds should be set before
// anything is drawn. Later changes of the bounds do not make it anew.
TCanvas& TImage::Canvas() {
    Native& n = native();
    if (!n.bitmap) {
        n.bitmap = kit_bitmap_blank(Width(), Height());
        n.bitmapSize = n.pictureSize = {Width(), Height()};
        n.bitmapAlpha = false;
        n.ShowBitmap();
    }
    return canvas_;
}

// Without a bitmap there is no size to take yet; SetPicture applies it when one comes.
void TImage::SetAutoSize(bool on) {
    Native& n = native();
    n.autoSize = on;
    if (on && n.bitmap)
        SetBounds(Left(), Top(), n.pictureSize.width, n.pictureSize.height);
}

void TImage::SetStretch(bool on) {
    native().stretch = on;
    native().ShowBitmap();
}

void TImage::SetTransparent(bool on) {
    native().transparent = on;
    native().ShowBitmap();
}

// Labels.

TLabel::TLabel(TForm& owner)
    : TControl(owner, std::make_unique<Native>(owner, ControlKind::Label)) {
    native().Align();
}

// New text has a new size. Place() discards the measured one, and the browser is asked again when
// a width or height is next needed.
void TLabel::SetCaption(const kit::Text& caption) {
    native().caption = caption;
    kit_control_set_caption(native().id, caption.c_str());
    if (native().autoSize)
        native().Place();
}

kit::Text TLabel::Caption() const {
    return native().caption;
}

void TLabel::SetFont(const kit::Font& font) {
    ::SetFont(native().id, font);
    if (native().autoSize)
        native().Place();
}

void TLabel::SetAlignment(kit::HAlign alignment) {
    native().halign = alignment;
    native().Align();
}

void TLabel::SetLayout(kit::VAlign layout) {
    native().valign = layout;
    native().Align();
}

void TLabel::SetTransparent(bool on) {
    native().transparent = on;
    native().Align();
}

// Switched off, the label gets the size that `bounds` holds, the last one set or measured.
void TLabel::SetAutoSize(bool on) {
    native().autoSize = on;
    native().Place();
}

// Windowed controls.

void TWinControl::SetTabStop(bool on) {
    // The browser takes order and stop together, so this setter and SetTabOrder each send the
    // other's kept value along.
    native().tabStop = on;
    kit_control_set_tab(native().id, native().tabOrder, on);
}

void TWinControl::SetTabOrder(int order) {
    native().tabOrder = order;
    kit_control_set_tab(native().id, order, native().tabStop);
}

TButton::TButton(TForm& owner)
    : TWinControl(owner, std::make_unique<Native>(owner, ControlKind::Button)) {}

// Lets TBitBtn pass a Native of its own kind, which is fixed when the element is created.
TButton::TButton(TForm& owner, std::unique_ptr<Native> native)
    : TWinControl(owner, std::move(native)) {}

void TButton::SetCaption(const kit::Text& caption) {
    native().caption = caption;
    kit_control_set_caption(native().id, caption.c_str());
}

void TButton::SetFont(const kit::Font& font) {
    ::SetFont(native().id, font);
}

TBitBtn::TBitBtn(TForm& owner)
    : TButton(owner, std::make_unique<Native>(owner, ControlKind::BitBtn)) {}

void TBitBtn::SetGlyph(const kit::Bitmap& glyph) {
    const int bitmap =
        glyph.prepared ? kit_bitmap_prepared(glyph.prepared, glyph.width, glyph.height)
                       : kit_bitmap_pixels(glyph.pixels, glyph.width, glyph.height,
                                           glyph.format == kit::PixelFormat::Argb32Premultiplied);
    kit_button_set_glyph(native().id, bitmap);
}

// The browser draws the face itself.
void TBitBtn::SetPreparedBevels(const kit::PreparedBevels*) {}

TEdit::TEdit(TForm& owner)
    : TWinControl(owner, std::make_unique<Native>(owner, ControlKind::Edit)) {}

void TEdit::SetText(const kit::Text& text) {
    native().caption = text;
    kit_control_set_caption(native().id, text.c_str());
}

void TEdit::SetReadOnly(bool on) {
    kit_control_set_read_only(native().id, on);
}

TMemo::TMemo(TForm& owner)
    : TWinControl(owner, std::make_unique<Native>(owner, ControlKind::Memo)) {}

// A line break goes between lines and not after the last: "a", "" and "b" show as three lines, the
// middle one empty. No lines at all give an empty text.
void TMemo::SetLines(const std::vector<kit::Text>& lines) {
    kit::Text text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += '\n';
        text += lines[i];
    }
    native().caption = text;
    kit_control_set_caption(native().id, text.c_str());
}

void TMemo::SetReadOnly(bool on) {
    kit_control_set_read_only(native().id, on);
}
