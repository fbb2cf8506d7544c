// What the kit's files share: the native parts that Kit.h declares, and the
// small helpers every room of the kit uses. Only the kit and its tests
// include this.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h names its ANSI/Unicode pairs by macros; TApplication has a
// method of that name.
#undef MessageBox

#include "Kit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace win32 {

std::wstring Wide(const kit::Text& text);
kit::Text Narrow(const std::wstring& text);

// Runs a handler of the program; what escapes it is shown in the exception
// box and the program goes on. No exception may unwind through the
// system's message dispatch.
void Guarded(const std::function<void()>& handler);

// The whole-number scale the application's windows are drawn at (1 until
// TApplication::FitScale has chosen one).
int Scale();

// The system's text colour, or navy.
COLORREF ColourOf(kit::TextColour colour);

// Pixels made ready for GDI at one scale: a DIB section enlarged by whole
// pixels, selected into a memory DC of its own.
class Surface {
public:
    Surface(const kit::Bitmap& bitmap, int scale);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Draws the top-left part `width` x `height` (device pixels) at (x, y):
    // premultiplied pixels blended over what is there, opaque ones copied.
    void Draw(HDC dc, int x, int y, int width, int height) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    int width_ = 0, height_ = 0;
    bool blended_ = false;
};

// One surface per distinct picture and scale, shared by every control that
// shows it (the 50 cells show two pictures).
std::shared_ptr<Surface> SurfaceFor(const kit::Bitmap& bitmap, int scale);

// The rectangle r (layout pixels) at the scale.
inline RECT Scaled(const kit::Rect& r, int scale) {
    return {r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
}

// A bitmap holding its own pixels.
kit::Bitmap OwnedBitmap(int width, int height, kit::PixelFormat format,
                        std::vector<uint32_t> pixels);

} // namespace win32

// Every control: its place in the layout's pixels, what it says to
// assistive technology, and the hooks its kind fills in.
struct TControl::Native {
    virtual ~Native() = default;

    TForm* form = nullptr;
    TControl* self = nullptr;
    int index = 0; // creation order within the form
    kit::Text name, hint, spokenName, spokenDescription;
    kit::Rect bounds;
    bool visible = true;
    bool hinted = false; // a tool of the form's tooltip

    // Windowed controls have a child window; the others are painted by the
    // form.
    virtual HWND Window() const { return nullptr; }
    // Paints a windowless control onto the form's back buffer.
    virtual void Paint(HDC, int /*scale*/) {}
    // After the place, size or visibility changed (old bounds given).
    virtual void Placed(const kit::Rect& before, bool wasVisible);
    // After the form's scale changed.
    virtual void Rescaled() {}
    // What assistive technology hears: role, name and whether it is told
    // of at all.
    virtual long Role() const = 0;
    virtual kit::Text SpokenName() const { return spokenName; }
    virtual bool Spoken() const { return true; }

    // The rectangle on the form's client area, in device pixels.
    RECT DeviceRect() const;
};

struct TForm::Native {
    TForm* self = nullptr;
    HWND hwnd = nullptr;
    std::vector<TControl*> controls; // creation order; owned
    kit::Text caption;
    kit::Size client{0, 0};
    kit::Point origin{0, 0};
    bool originSet = false;
    kit::Font font{"ＭＳ Ｐゴシック", -12, kit::TextColour::WindowText};
    kit::Text spokenDescription;
    int scale = 1;
    HWND lastFocus = nullptr; // the control that had the focus last
    HWND tooltip = nullptr;
    // The back buffer the windowless controls are painted into.
    HDC backDC = nullptr;
    HBITMAP backBitmap = nullptr;
    HGDIOBJ backPrevious = nullptr;
    SIZE backSize{0, 0};

    // The windowed controls in keyboard order.
    std::vector<TControl*> KeyboardOrder() const;
    // Moves the focus on from `from` (nullptr: from the start): Tab visits
    // only the tab stops, the arrow keys every control that can take the
    // focus; round from the last to the first.
    void SelectNext(HWND from, bool forward, bool tabStopsOnly);
    void RestoreFocus();
    void Invalidate(const RECT& device);
    void Paint(HDC target, const RECT& area);
    // The outer size for the client size at the scale, and its place: the
    // origin's, or `place`, kept inside the work area of its screen.
    void Fit(const POINT* place = nullptr);
    void SetScale(int scale, const POINT* place = nullptr);
    // Hints are tools of the form's tooltip, made at the first mouse move
    // (`first`, which it is then given).
    void UpdateHint(TControl::Native& control);
    void EnsureTooltip(const MSG* first);
    TControl::Native* ControlOf(HWND child) const;
    LRESULT Procedure(UINT message, WPARAM wParam, LPARAM lParam);
};

struct TApplication::Native {
    kit::Text title;
    std::vector<std::unique_ptr<TForm>> forms;
    TForm* mainForm = nullptr;
    int scale = 1;
    bool listening = false;
    bool comStarted = false;
    HICON bigIcon = nullptr, smallIcon = nullptr;
    std::vector<std::vector<uint32_t>> iconPixels;
    std::vector<kit::IconImage> iconImages;

    HWND MainWindow() const;
    // A request of assistive technology arrived: from now on it listens.
    void HeardListener();
};

namespace win32 {

// A fixed border: caption, system menu, minimise and close; no sizing
// frame, no maximise.
inline constexpr DWORD FormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
inline constexpr DWORD FormExStyle = 0;

// The form a window of the application belongs to, or nullptr.
TForm::Native* FormOf(HWND hwnd);
// The form's window class, registered once.
const wchar_t* FormClass();

// One message of the message loop: the forms' keyboard navigation (Tab,
// Shift+Tab) first, then the window it is for.
void Dispatch(const MSG& msg);

// The kit's control of a child window, or nullptr.
TControl::Native* ControlOf(HWND hwnd);
void SetControlOf(HWND hwnd, TControl::Native* control);

} // namespace win32
