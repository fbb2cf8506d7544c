// What the Win32 kit's tests share: a form built from the kit's components
// at the game window's places, shown and active; real input through the
// system's input queue (SendInput); the window's pixels as the screen
// shows them; the message loop as the application runs it.
#pragma once

#include "Native.h" // windows.h, then the kit

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kittest {

// Runs the thread's messages as the application's loop does, for a while.
void Pump(int ms = 30);
// Runs them until `done` holds or the time is up; whether it held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Input as a keyboard and a mouse give it, into the system's queue.
void Key(WORD vk, bool up, WORD scan = 0, bool extended = false);
void Tap(WORD vk, WORD scan = 0, bool extended = false);
void MouseTo(POINT screen);
void MouseButton(bool up);
// A press and a release at the middle of a window.
void Click(HWND hwnd);
POINT CentreOf(HWND hwnd);

// A window's client area, as the screen shows it (BitBlt from the
// window's DC) or as it paints itself into a bitmap (PrintWindow).
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x] & 0xFFFFFFu; }
};
// A system colour as the shots hold it.
inline uint32_t Rgb(COLORREF c) {
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}
Shot FromScreen(HWND hwnd);
Shot Printed(HWND hwnd);
// Keeps a picture as name.bmp in $XHARNESS_ARTIFACTS, where that is set.
void Keep(const Shot& shot, const std::string& name);

// Pixels made for a test: (x, y) -> 0xAARRGGBB.
kit::Bitmap MakeBitmap(int width, int height, kit::PixelFormat format,
                       const std::function<uint32_t(int, int)>& pixel);
kit::PreparedPicture Prepared(const kit::Bitmap& shown, bool transparent);

// The window's class and caption, and a child's text.
std::wstring ClassOf(HWND hwnd);
std::wstring TextOf(HWND hwnd);

// A message box of the test's thread as another thread saw it while it
// was open, then closed it by Enter on the keyboard.
struct SeenBox {
    bool seen = false;
    std::wstring windowClass, caption, text;
    HWND owner = nullptr;
    bool ownerEnabled = true; // the owner while the box was open
    bool icon = false;
    bool active = false;
    bool closedByKey = false;
};
class BoxWatcher {
public:
    explicit BoxWatcher(int timeoutMs = 10000);
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;
    // Waits for the watcher to finish.
    const SeenBox& Seen();

private:
    SeenBox seen_;
    std::thread thread_;
};

// A form with the game window's places: a background picture, a
// see-through picture, a hinted picture, two labels, the six picture
// buttons, the edit, the memo and the push button, in the game's creation
// and keyboard order. Every click and key release is written to `events`.
class TestForm final : public TForm {
public:
    TestForm();

    TImage* Background;
    TImage* Ring;                    // see-through where its key colour is
    TImage* Goal;                    // with a hint
    TLabel* Stage;                   // right and bottom aligned, navy, 48 px
    TLabel* Unit;                    // autosized, 43 px
    std::array<TBitBtn*, 6> Buttons; // BotLeft, BitBtn1, BitBtn2, BitBtn3, BitBtn5, BitBtn4
    TEdit* Edit1;
    TMemo* Memo1;
    TButton* Button1;

    std::vector<std::string> events;
    // The clicks among them.
    std::vector<std::string> Clicks() const;
    HWND Hwnd() const { return native().hwnd; }
};

// Each test: a new TestForm as the application's main form, shown and
// active with the focus where the first activation puts it.
class KitTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TestForm& Form() { return *form_; }
    static HWND Of(const TControl* c) { return c->native().Window(); }

private:
    TestForm* form_ = nullptr;
};

// The pixels of the test pictures.
uint32_t BackgroundPixel(int x, int y);
constexpr uint32_t RingColour = 0xFFC00000u;

} // namespace kittest
