/*
 * Drives real windows from the thread that owns them: input goes into the system's queue with
 * SendInput, and the message loop is then pumped so that the window's handlers have run before a
 * test looks at the result. Window contents are read back into plain pixel arrays, either from the
 * screen or by asking the window to print itself. A system message box holds up the calling
 * thread, so a second thread watches for it, notes what it shows and closes it. TestForm is the
 * window under test; its handlers append to one list of events, and KitTest makes and destroys the
 * form around each test.
 */
#include "KitTest.h"

#include "Places.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kittest {

// Runs at least one pass, even for 0 ms. The time is checked between passes only, so a handler
// that opens a modal box keeps Pump from returning until the box is closed.
void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            win32::Dispatch(msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

// The condition is tested before the clock: if it already holds nothing is pumped, and if it comes
// true during the last pump the answer is still true.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Pump(5);
    }
    return true;
}

// A scan code of 0 means that it is looked up from the virtual key. The input goes to whichever
// window has the keyboard, so the form must be active first.
void Key(WORD vk, bool up, WORD scan, bool extended) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan ? scan : WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &in, sizeof in);
    Pump(10);
}

// Key pumps after each event, so the press has normally been handled before the release is sent.
// If the key opens a message box, a BoxWatcher must already be running.
void Tap(WORD vk, WORD scan, bool extended) {
    Key(vk, false, scan, extended);
    Key(vk, true, scan, extended);
}

void MouseTo(POINT screen) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 over the primary screen.
    in.mi.dx = LONG((screen.x * 65536LL + 32768) / GetSystemMetrics(SM_CXSCREEN));
    // Half a unit is added so that rounding down does not land one pixel short. On a screen 1080
    // high, y = 1 gives 98304 / 1080 = 91, which maps back to 1.4 and so to 1; without it, 60
    // would map back to 0.9 and so to 0.
    in.mi.dy = LONG((screen.y * 65536LL + 32768) / GetSystemMetrics(SM_CYSCREEN));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
    Pump(10);
}

void MouseButton(bool up) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &in, sizeof in);
    Pump(10);
}

POINT CentreOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The system gives the click to the window on top at that point, so hwnd must not be covered at
// its centre.
void Click(HWND hwnd) {
    MouseTo(CentreOf(hwnd));
    MouseButton(false);
    MouseButton(true);
}

namespace {

Shot Grab(HWND hwnd, bool print) {
    RECT r;
    GetClientRect(hwnd, &r);
    Shot s;
    s.width = r.right;
    s.height = r.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = s.width;
    // A negative height puts the top row first, so pixel (x, y) is at y * width + x. Rows of 32
    // bit pixels need no padding, which lets the whole block be copied in one go below.
    info.bmiHeader.biHeight = -s.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(mem, bitmap);
    if (print) {
        PrintWindow(hwnd, mem, PW_CLIENTONLY);
    } else {
        HDC dc = GetDC(hwnd);
        BitBlt(mem, 0, 0, s.width, s.height, dc, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, dc);
    }
    // GDI may hold drawing calls back in a batch; they have to be finished before the bits are
    // read directly.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    s.pixels.assign(p, p + std::size_t(s.width) * s.height);
    // The bits belong to the bitmap, so they are copied out before this. A bitmap must be out of
    // its device context before it is deleted.
    SelectObject(mem, previous);
    DeleteDC(mem);
    DeleteObject(bitmap);
    return s;
}

} // namespace

Shot FromScreen(HWND hwnd) {
    return Grab(hwnd, false);
}

Shot Printed(HWND hwnd) {
    return Grab(hwnd, true);
}

// Does nothing unless the environment names a directory. Failures to make the directory or open
// the file are passed over, so keeping a picture cannot fail a test.
void Keep(const Shot& shot, const std::string& name) {
    const char* dir = std::getenv("XHARNESS_ARTIFACTS");
    if (!dir || !*dir)
        return;
    CreateDirectoryA(dir, nullptr);
    const std::string path = std::string(dir) + "/" + name + ".bmp";
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = shot.width;
    info.biHeight = -shot.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const DWORD bytes = DWORD(shot.pixels.size() * 4);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&info, sizeof info, 1, f);
        std::fwrite(shot.pixels.data(), 1, bytes, f);
        std::fclose(f);
    }
}

// The values from the callback are stored as they come. For a premultiplied format the callback
// has to return colours already multiplied by their alpha, as opaque colours and 0 are.
kit::Bitmap MakeBitmap(int width, int height, kit::PixelFormat format,
                       const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint32_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * width + x] = pixel(x, y);
    return win32::OwnedBitmap(width, height, format, std::move(pixels));
}

kit::PreparedPicture Prepared(const kit::Bitmap& shown, bool transparent) {
    kit::PreparedPicture p;
    p.size = {shown.width, shown.height};
    p.transparent = transparent;
    p.shown = shown;
    return p;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

std::wstring TextOf(HWND hwnd) {
    // GetWindowTextW counts the terminator in the buffer size, hence the extra place. The length
    // asked for can be larger than the text, so the string is then cut to what was really copied.
    std::wstring text(std::size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
    return text;
}

BoxWatcher::BoxWatcher(int timeoutMs) {
    // The thread id is taken in the capture, on the constructing thread. So the watcher must be
    // made on the thread that will open the box, and before it does.
    thread_ = std::thread([this, timeoutMs, gui = GetCurrentThreadId()] {
        // Each miss sleeps 10 ms, so a timeout of 1000 gives about 100 tries. Finding a box sets
        // seen, which ends the loop after this round.
        for (int i = 0; i < timeoutMs / 10 && !seen_.seen; ++i) {
            HWND box = nullptr;
            EnumThreadWindows(
                gui,
                [](HWND w, LPARAM found) -> BOOL {
                    if (ClassOf(w) == L"#32770" && IsWindowVisible(w)) {
                        *reinterpret_cast<HWND*>(found) = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (!box) {
                Sleep(10);
                continue;
            }
            // Painted and active first: the keys go to the active window.
            Sleep(150);
            seen_.seen = true;
            seen_.windowClass = ClassOf(box);
            seen_.caption = TextOf(box);
            seen_.owner = GetWindow(box, GW_OWNER);
            seen_.ownerEnabled = seen_.owner && IsWindowEnabled(seen_.owner);
            seen_.active = GetForegroundWindow() == box;
            for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (ClassOf(c) != L"Static")
                    continue;
                // The icon and the message are both Static children, told apart by their style. If
                // several hold text, the last one is kept.
                if ((GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    if (IsWindowVisible(c) && SendMessageW(c, STM_GETICON, 0, 0))
                        seen_.icon = true;
                } else if (!TextOf(c).empty())
                    seen_.text = TextOf(c);
            }
            INPUT in[2] = {};
            for (INPUT& k : in) {
                k.type = INPUT_KEYBOARD;
                k.ki.wVk = VK_RETURN;
            }
            in[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, in, sizeof(INPUT));
            // Waits up to about 2 seconds. The result is noted before the fallback below, so a box
            // that needed the fallback is reported as not closed by the key.
            for (int j = 0; j < 200 && IsWindow(box) && IsWindowVisible(box); ++j)
                Sleep(10);
            seen_.closedByKey = !IsWindow(box) || !IsWindowVisible(box);
            if (!seen_.closedByKey)
                PostMessageW(box, WM_COMMAND, IDOK, 0); // never left open
        }
    });
}

// Destroying a thread that is still joinable would end the program, and the thread writes to this
// object. With no box, this waits until the timeout.
BoxWatcher::~BoxWatcher() {
    if (thread_.joinable())
        thread_.join();
}

// The join is what makes seen_ ready to read, as it has no lock. Call this after the action that
// opens the box; a second call returns at once.
const SeenBox& BoxWatcher::Seen() {
    if (thread_.joinable())
        thread_.join();
    return seen_;
}

// Red rises by 7 a column and green by 5 a row, each kept to 8 bits: (10, 3) gives 0xFF460F40.
uint32_t BackgroundPixel(int x, int y) {
    // Every pixel its own: a place off by one shows.
    return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | 0x40u;
}

namespace {

constexpr kit::Font NumberFont{"ＭＳ ゴシック", -48, kit::TextColour::Navy};
constexpr kit::Font UnitFont{"ＭＳ ゴシック", -43, kit::TextColour::Navy};
constexpr kit::Font ButtonFont{"ＭＳ Ｐゴシック", -11, kit::TextColour::WindowText};
const char* const ButtonNames[6] = {"BotLeft", "BitBtn1", "BitBtn2",
                                    "BitBtn3", "BitBtn5", "BitBtn4"};

// A glyph as the game's: an olive frame around a grey face, see-through
// nowhere but where its key colour was (already left out).
kit::Bitmap Glyph(int n) {
    return MakeBitmap(64, 57, kit::PixelFormat::Argb32Premultiplied, [n](int x, int y) {
        if (x < 4 || y < 4 || x >= 60 || y >= 53)
            return 0xFFA7A772u;
        // Squares of 8 pixels alternate, and n shifts the pattern by one square: (8, 8) is
        // blue-grey for n = 0 and grey for n = 1.
        return (x / 8 + y / 8 + n) % 2 ? 0xFF808080u : 0xFF454580u;
    });
}

} // namespace

TestForm::TestForm() {
    using namespace places;
    SetCaption("ぱたもこ　テスト");
    SetClientSize({ClientWidth, ClientHeight});
    SetOrigin({WindowOrigin.left, WindowOrigin.top});
    SetFont({"ＭＳ Ｐゴシック", -12, kit::TextColour::WindowText});

    Background = new TImage(*this);
    Background->SetName("Image3");
    Background->SetBounds(0, 0, ClientWidth, ClientHeight);
    Background->SetPicture(Prepared(
        MakeBitmap(ClientWidth, ClientHeight, kit::PixelFormat::Rgb32, BackgroundPixel), false));

    Ring = new TImage(*this);
    Ring->SetName("Ring");
    Ring->SetBounds(BoardLeft[0], BoardTop[0], 64, 64);
    Ring->SetTransparent(true);
    Ring->SetAutoSize(true);
    Ring->SetPicture(Prepared(MakeBitmap(64, 64, kit::PixelFormat::Argb32Premultiplied,
                                         [](int x, int y) {
                                             const bool inside =
                                                 x >= 8 && y >= 8 && x < 56 && y < 56;
                                             // An opaque band 8 pixels wide around a clear middle
                                             // of 48 by 48, where the background has to show
                                             // through.
                                             return inside ? 0u : RingColour;
                                         }),
                              true));
    Ring->SetSpokenName("輪");

    Goal = new TImage(*this);
    Goal->SetName("Image5");
    Goal->SetBounds(GoalGrid.left, GoalGrid.top, 210, 211);
    Goal->SetAutoSize(true);
    Goal->SetPicture(Prepared(
        MakeBitmap(210, 211, kit::PixelFormat::Rgb32, [](int, int) { return 0xFF203040u; }),
        false));
    Goal->SetHint("左の図形を，この図形と同じにして下さい。");
    Goal->SetSpokenName("目標の図形");
    Goal->SetSpokenDescription("1段目 ・・・・・");

    Stage = new TLabel(*this);
    Stage->SetName("Stage");
    Stage->SetBounds(120, 362, 113, 45);
    Stage->SetFont(NumberFont);
    Stage->SetAlignment(kit::HAlign::Right);
    Stage->SetLayout(kit::VAlign::Bottom);
    Stage->SetTransparent(true);
    Stage->SetCaption("18");

    Unit = new TLabel(*this);
    Unit->SetName("Label2");
    Unit->SetBounds(232, 359, 43, 43);
    Unit->SetFont(UnitFont);
    Unit->SetTransparent(true);
    Unit->SetAutoSize(true);
    Unit->SetCaption("面");

    // Both tables follow the order of ButtonNames, which is also the tab order: entry 4, BitBtn5,
    // sits at ButtonLeft[2], ButtonTop[0].
    const int left[6] = {ButtonLeft[0], ButtonLeft[2], ButtonLeft[1],
                         ButtonLeft[1], ButtonLeft[2], ButtonLeft[0]};
    const int top[6] = {ButtonTop[1], ButtonTop[1], ButtonTop[1],
                        ButtonTop[0], ButtonTop[0], ButtonTop[0]};
    for (int i = 0; i < 6; ++i) {
        TBitBtn* b = new TBitBtn(*this);
        Buttons[std::size_t(i)] = b;
        const std::string name = ButtonNames[i];
        b->SetName(name);
        b->SetBounds(left[i], top[i], ButtonWidth, ButtonHeight);
        b->SetTabOrder(i);
        b->SetGlyph(Glyph(i));
        b->SetSpokenName(name + "の名前");
        // The name is captured by value because the local ends with each turn of the loop.
        b->OnClick = [this, name](TObject*) { events.push_back("click " + name); };
        b->OnKeyUp = [this, name](TObject*, uint16_t& key, kit::ShiftState) {
            char code[8];
            // At least two hex digits: a release of key 0x61 on the first button is recorded as
            // "keyup BotLeft 61".
            std::snprintf(code, sizeof code, "%02x", key);
            events.push_back("keyup " + name + " " + code);
        };
    }

    Edit1 = new TEdit(*this);
    Edit1->SetName("Edit1");
    Edit1->SetBounds(464, 383, 113, 20);
    Edit1->SetText("https://www.patamoko.example/");
    Edit1->SetReadOnly(true);
    Edit1->SetTabStop(false);
    Edit1->SetTabOrder(6);
    Edit1->SetSpokenName("サポートのホームページ");

    Memo1 = new TMemo(*this);
    Memo1->SetName("Memo1");
    Memo1->SetBounds(2, 88, 577, 17);
    std::vector<kit::Text> lines;
    // Every third line, from the first, is empty: 12 blank lines and 24 long ones.
    for (int i = 0; i < 36; ++i)
        lines.push_back(
            i % 3 ? "【注意】ウイルスが入り込む恐れがある為、アーカイブを再圧縮しての配布はや"
                    "めて下さい。雑誌等に掲載される場合は，事後でも構いません。"
                  : "");
    Memo1->SetLines(lines);
    Memo1->SetReadOnly(true);
    Memo1->SetTabStop(false);
    Memo1->SetTabOrder(7);
    Memo1->SetVisible(false);

    Button1 = new TButton(*this);
    Button1->SetName("Button1");
    Button1->SetBounds(464, 357, 110, 20);
    Button1->SetCaption("ﾄﾞｷｭﾒﾝﾄのON/OFF");
    Button1->SetFont(ButtonFont);
    Button1->SetTabOrder(8);
    Button1->OnClick = [this](TObject*) { events.push_back("click Button1"); };
}

std::vector<std::string> TestForm::Clicks() const {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start, so this drops entries that
    // begin with "keyup " and keeps the others in order.
    for (const std::string& e : events)
        if (e.rfind("keyup ", 0) != 0)
            out.push_back(e);
    return out;
}

void KitTest::SetUp() {
    Application->CreateForm(form_);
    HWND w = form_->Hwnd();
    ShowWindow(w, SW_SHOWNORMAL);
    UpdateWindow(w);
    SetForegroundWindow(w);
    // Injected keys need an active window with a focus. If this fails, the test body is skipped
    // but TearDown still runs.
    ASSERT_TRUE(PumpUntil([w] { return GetForegroundWindow() == w && GetFocus() != nullptr; }))
        << "the form did not become active";
    Pump(100);
}

void KitTest::TearDown() {
    Application->DestroyForms();
    form_ = nullptr;
    // Lets messages left over from the destroyed windows drain before the next test makes its
    // form.
    Pump(20);
}

} // namespace kittest
