// The port boundary: the components the game window is built from, the
// application object, and the small value types they take. Plain C++: the
// window (ui/) sees nothing of the platform through it. Each platform
// implements it once, in its own folder: ui/kit/qt/ (Qt Widgets, Linux),
// ui/kit/win32/ (the Windows API), ui/kit/web/ (the browser's elements,
// through emscripten). A kit defines the Native parts declared here as it
// likes; its own tests reach them, the window never does.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// UTF-8.
using Text = std::string;

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// From (left, top) up to, not including, (right, bottom).
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The modifier keys held with a key.
struct ShiftState {
    bool shift = false, ctrl = false, alt = false;
    bool operator==(const ShiftState&) const = default;
};

enum class TextColour : uint8_t {
    WindowText, // the system's colour for text in windows
    Navy,       // #000080
};

struct Font {
    const char* name; // the family the layout names; a kit finds the nearest it has
    int height;       // negative: the characters' height in pixels
    TextColour colour;
};

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Center, Bottom };

enum class PixelFormat : uint8_t {
    Argb32Premultiplied, // 0xAARRGGBB, colour premultiplied by alpha
    Rgb32,               // 0xFFRRGGBB, opaque
};

// Pixels row by row, `width` a row, no padding. Embedded pixels need no
// owner; others are kept alive by `keep`.
struct Bitmap {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::Rgb32;
    const uint32_t* pixels = nullptr;
    std::shared_ptr<const void> keep;
    // A prepared picture's name in the manifest, nullptr for pixels made at
    // run time. A kit whose platform fetches the prepared pictures itself
    // (the browser, as files) shows them by it, and there `pixels` is null.
    const char* prepared = nullptr;
};

// A picture made ready for display before the program runs: the pixels a
// control shows when it draws the picture as `transparent` says, at the
// size the layout shows it (or that part of it the window ever shows),
// and, where the platform has them, the picture's own pixels, which
// nothing needs to show it.
struct PreparedPicture {
    Size size; // the picture's own
    bool transparent = false;
    Bitmap shown;
    std::function<Bitmap()> original; // empty where the kit never needs it
};

// One image of the window's icon: square, premultiplied ARGB32.
struct IconImage {
    int size;
    const uint32_t* pixels;
};

// A push button's face as a style drew it at build time, in each state a
// button can be in, for one size at a ratio of 1 and one palette: a kit
// that draws button faces with that style may show these instead; the
// others ignore them. Every value is the style's own, as the build wrote it.
struct PreparedBevels {
    const char* style;
    int width, height;
    const uint32_t* palette; // for every group and role in order: brush style, ARGB colour
    int paletteCount;        // pairs
    uint32_t states;         // the state bits drawn over
    struct Look {
        uint32_t state;
        const uint32_t* pixels; // width x height, premultiplied ARGB32
    };
    const Look* looks;
    int lookCount;
};

// Windows' virtual-key codes, which every kit reports its keys in.
#ifndef VK_NUMPAD0
inline constexpr uint16_t VK_NUMPAD0 = 0x60;
#endif
#ifndef VK_NUMPAD1
inline constexpr uint16_t VK_NUMPAD1 = 0x61;
#endif

} // namespace kit

class TForm;

// What an event names as its sender.
class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
// A key released: its virtual-key code (changeable, as the old platform
// passed it) and the modifiers held.
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, kit::ShiftState Shift)>;

// A component of a form. The form owns it from its construction and
// deletes it with itself. Pictures and labels have no window of their own
// and are painted in creation order; windowed controls (buttons, the edit,
// the memo) always lie above them, and among themselves in creation order.
class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    void SetName(const kit::Text& name); // the layout's name, for tests and tools
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left); // each moves without resizing
    void SetTop(int top);
    void SetHeight(int height);
    void SetVisible(bool visible); // setting what it is changes nothing
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    bool Visible() const;

    // A hint shown when the mouse rests over the control; empty: none.
    void SetHint(const kit::Text& hint);

    // For assistive technology only; nothing visible changes.
    void SetSpokenName(const kit::Text& name);
    void SetSpokenDescription(const kit::Text& description);
    // Sets the description and tells a listening assistive tool, also when
    // the words are the same as before.
    void TellSpokenDescription(const kit::Text& description);

    struct Native;
    Native& native() const { return *native_; }

protected:
    TControl(TForm& owner, std::unique_ptr<Native> native);

private:
    std::unique_ptr<Native> native_;
};

class TImage;

// The drawing surface of a picture control's bitmap.
class TCanvas {
public:
    // The whole bitmap: (0,0)-(width,height).
    kit::Rect ClipRect() const;
    // Copies sourceRect of source onto dest of this surface, scaling when
    // the sizes differ; a plain copy of the source pixels. The control
    // repaints.
    void CopyRect(const kit::Rect& dest, TCanvas& source, const kit::Rect& sourceRect);

private:
    friend class TImage;
    explicit TCanvas(TImage& owner) : owner_(owner) {}
    TImage& owner_;
};

// A picture control without input: opaque, or transparent by its picture's
// key colour (already left out of a prepared picture's pixels).
class TImage : public TControl {
public:
    explicit TImage(TForm& owner);
    void SetPicture(const kit::PreparedPicture& picture);
    // The picture's surface; a control without a picture first gets a new
    // bitmap of its own size, which belongs to it alone.
    TCanvas& Canvas();
    void SetAutoSize(bool on); // the control takes its picture's size
    void SetStretch(bool on);  // the picture drawn at the control's size
    void SetTransparent(bool on);

private:
    TCanvas canvas_{*this};
};

// A line of text in its box: flush left, centred or right by the
// alignment, at the top, middle or bottom by the layout, clipped to the
// box; transparent or on the window's colour.
class TLabel : public TControl {
public:
    explicit TLabel(TForm& owner);
    void SetCaption(const kit::Text& caption); // the label repaints
    kit::Text Caption() const;
    void SetFont(const kit::Font& font);
    void SetAlignment(kit::HAlign alignment);
    void SetLayout(kit::VAlign layout);
    void SetTransparent(bool on);
    void SetAutoSize(bool on); // the size follows the text; the place stays
};

// A control with a window of its own, which can take the keyboard focus.
class TWinControl : public TControl {
public:
    // Tab and Shift+Tab stop here (a click gives it the focus either way).
    void SetTabStop(bool on);
    // Its place in the form's keyboard order, lowest first.
    void SetTabOrder(int order);

protected:
    using TControl::TControl;
};

// A push button: a click by the mouse, by Space released or Enter pressed
// (without Shift, Ctrl or Alt); the arrow keys move the focus through the
// form's keyboard order. While it has the focus, however it got it, it
// shows the dotted focus rectangle.
class TButton : public TWinControl {
public:
    explicit TButton(TForm& owner);
    void SetCaption(const kit::Text& caption);
    void SetFont(const kit::Font& font);
    TNotifyEvent OnClick;

protected:
    TButton(TForm& owner, std::unique_ptr<Native> native);
};

// A button showing a picture (its glyph) centred on its face.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TForm& owner);
    // Already see-through where the face shows.
    void SetGlyph(const kit::Bitmap& glyph);
    // The face drawn ahead, where it fits; nullptr: none.
    void SetPreparedBevels(const kit::PreparedBevels* bevels);
    // Every key release but auto-repeated ones (a held key acts once, when
    // let go), before the button's own handling of the key.
    TKeyEvent OnKeyUp;
};

// A one-line text.
class TEdit : public TWinControl {
public:
    explicit TEdit(TForm& owner);
    void SetText(const kit::Text& text); // shown from its start
    void SetReadOnly(bool on);           // selectable and copyable, not changeable
};

// Lines of text with word wrap and an always-present vertical scroll bar.
class TMemo : public TWinControl {
public:
    explicit TMemo(TForm& owner);
    void SetLines(const std::vector<kit::Text>& lines);
    void SetReadOnly(bool on);
};

// A top-level window of fixed client size with a fixed border: a system
// menu, a minimise and a close button, no sizing frame, no maximise. It
// owns its controls.
class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    void SetCaption(const kit::Text& caption);
    void SetClientSize(kit::Size size);
    // The outer frame's top-left corner on the screen, at the scale of the
    // layout; where the window would not fit there, the nearest place that
    // keeps it inside the screen's work area.
    void SetOrigin(kit::Point origin);
    // The font of the controls that set none of their own.
    void SetFont(const kit::Font& font);
    void SetSpokenDescription(const kit::Text& description);

    TNotifyEvent OnCreate;
    // Runs OnCreate once the whole layout is built; an escaping exception
    // is shown and the form is still made.
    void DoCreate();

    struct Native;
    Native& native() const { return *native_; }

private:
    friend class TControl;
    std::unique_ptr<Native> native_;
};

// The application object: title, icon, forms, the message loop, and the
// boxes for notices and escaped exceptions.
class TApplication {
public:
    // Readies the platform. The game reads no command line: the platform
    // sees only the program's name.
    explicit TApplication(const char* programName);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The program's name in the task bar and the exception box's caption.
    void SetTitle(const kit::Text& title);
    // The window's and the task bar's icon.
    void SetIcon(const std::vector<kit::IconImage>& images);
    // The program's version and its desktop entry's id, where the platform
    // names programs by them.
    void SetIdentity(const kit::Text& version, const kit::Text& desktopId);

    // A screen of fewer than `bits` bits a pixel ends the program with one
    // line and exit code 1.
    void RequireColours(int bits);
    // Before any window: the whole-number scale the windows are drawn at
    // (ScaleRule.h) for a window of client size `client`. Returns it.
    int FitScale(kit::Size client);

    // Builds a form, stores it in `reference`, then runs its creation
    // handler. The first form made is the main form.
    template <class T> void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        RegisterForm(std::move(form));
    }

    // Shows the main form and runs the message loop until it is closed.
    void Run();
    // Deletes the forms; their references must be cleared by the caller.
    void DestroyForms();

    // The exception box: the error icon, OK, the title as its caption.
    void ShowException(const std::exception& e);
    void ShowException(const kit::Text& message);
    // A notice: a box modal for the whole application with one OK button
    // and no icon, owned by the main form; returns when the player has
    // closed it, the focus back where it was.
    int MessageBox(const kit::Text& text, const kit::Text& caption);

    // Whether an assistive tool listens now; the spoken texts need to be
    // made only then. OnListening runs when one starts listening.
    bool Listening() const;
    TNotifyEvent OnListening;

    struct Native;
    Native& native() const { return *native_; }

private:
    void RegisterForm(std::unique_ptr<TForm> form);
    std::unique_ptr<Native> native_;
};

extern TApplication* Application;
