#include "Accessible.h"
#include "Controls.h"
#include "Dpi.h"
#include "Fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

TApplication* Application = nullptr;

namespace win32 {

int Scale() {
    return Application ? Application->native().scale : 1;
}

namespace {

// An icon of `size` pixels from the image that enlarges to it by whole
// pixels (else the largest one smaller, enlarged as far as it goes whole).
HICON IconOf(const std::vector<kit::IconImage>& images, int size) {
    const kit::IconImage* best = nullptr;
    for (const kit::IconImage& image : images) {
        if (image.size > size)
            continue;
        const bool whole = size % image.size == 0;
        const bool bestWhole = best && size % best->size == 0;
        if (!best || (whole && !bestWhole) || (whole == bestWhole && image.size > best->size))
            best = &image;
    }
    if (!best)
        return nullptr;
    const int ratio = size / best->size, side = best->size * ratio;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = side;
    header.bV5Height = -side;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_RGB;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    if (!colour)
        return nullptr;
    // Icons take straight alpha; the images' pixels are wholly see-through
    // or opaque, so premultiplied ones are the same.
    auto* out = static_cast<uint32_t*>(bits);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out[y * side + x] = best->pixels[(y / ratio) * best->size + x / ratio];
    // The mask marks what is see-through, for whatever draws without alpha.
    const int stride = (side + 15) / 16 * 2;
    std::vector<BYTE> maskBits(std::size_t(stride) * side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((out[y * side + x] >> 24) == 0)
                maskBits[std::size_t(y) * stride + x / 8] |= BYTE(0x80 >> (x % 8));
    HBITMAP mask = CreateBitmap(side, side, 1, 1, maskBits.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

void ApplyIcons(const TApplication::Native& app, TForm& form) {
    HWND w = form.native().hwnd;
    if (app.bigIcon)
        SendMessageW(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(app.bigIcon));
    if (app.smallIcon)
        SendMessageW(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(app.smallIcon));
}

// The exception's message, with "." where it ends in a character after
// "." (the old platform compared the last byte in code page 932, where
// every Japanese character's bytes lie after it).
std::wstring ExceptionText(const kit::Text& message) {
    std::wstring text = Wide(message);
    if (!text.empty() && text.back() > L'.')
        text += L'.';
    return text;
}

// A Windows without Japanese fonts of its own (the game draws with the
// ones beside it) would draw the Japanese of its message box as boxes: the
// box's text is set in the font that stands in for the layout's, and the
// box made as large as that needs. Everywhere else the box is the
// system's as it comes.
thread_local HHOOK boxHook = nullptr;
thread_local HFONT boxFont = nullptr;

void Refont(HWND box, HFONT font) {
    HWND text = nullptr;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(c, cls, 16);
        const bool icon = (GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (lstrcmpiW(cls, L"Static") == 0 && !icon && GetWindowTextLengthW(c) > 0)
            text = c;
    }
    if (!text)
        return;
    std::wstring s(std::size_t(GetWindowTextLengthW(text)) + 1, L'\0');
    s.resize(std::size_t(GetWindowTextW(text, s.data(), int(s.size()))));
    HDC dc = GetDC(text);
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT need{0, 0, 0, 0};
    DrawTextW(dc, s.c_str(), int(s.size()), &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, previous);
    ReleaseDC(text, dc);
    RECT have;
    GetWindowRect(text, &have);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&have), 2);
    const int dx = std::max(0L, need.right - (have.right - have.left));
    const int dy = std::max(0L, need.bottom - (have.bottom - have.top));
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(text, nullptr, 0, 0, have.right - have.left + dx, have.bottom - have.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The buttons stay centred under the text.
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(c, cls, 16);
        if (lstrcmpiW(cls, L"Button") != 0)
            continue;
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(c, nullptr, r.left + dx / 2, r.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT outer;
    GetWindowRect(box, &outer);
    SetWindowPos(box, nullptr, outer.left - dx / 2, outer.top - dy / 2,
                 outer.right - outer.left + dx, outer.bottom - outer.top + dy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(box, nullptr, TRUE);
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    const LRESULT next = CallNextHookEx(boxHook, code, wParam, lParam);
    if (code == HCBT_ACTIVATE) {
        auto box = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) {
            UnhookWindowsHookEx(boxHook);
            boxHook = nullptr;
            Refont(box, boxFont);
        }
    }
    return next;
}

// The system's message box, owned by `owner`.
int ShowBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    if (ChooseFont(L"ＭＳ Ｐゴシック").source == FontSource::Shipped) {
        boxFont = FontAt({"ＭＳ Ｐゴシック", -12, kit::TextColour::WindowText}, Scale());
        boxHook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    }
    const int result = MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    if (boxHook) {
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
    return result;
}

// Keys the form's keyboard handling takes before the focused control:
// Tab and Shift+Tab.
bool KeyboardNavigation(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || GetKeyState(VK_CONTROL) < 0 ||
        GetKeyState(VK_MENU) < 0)
        return false;
    TForm::Native* form = FormOf(msg.hwnd);
    if (!form || !IsWindowEnabled(form->hwnd))
        return false;
    form->SelectNext(GetFocus(), GetKeyState(VK_SHIFT) >= 0, true);
    return true;
}

} // namespace

void Dispatch(const MSG& msg) {
    if (KeyboardNavigation(msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace win32

HWND TApplication::Native::MainWindow() const {
    return mainForm ? mainForm->native().hwnd : nullptr;
}

void TApplication::Native::HeardListener() {
    if (listening)
        return;
    listening = true;
    if (Application && Application->OnListening)
        win32::Guarded([] { Application->OnListening(nullptr); });
}

TApplication::TApplication(const char*) : native_(std::make_unique<Native>()) {
    win32::BecomeDpiAware();
    BOOL reader = FALSE;
    SystemParametersInfoW(SPI_GETSCREENREADER, 0, &reader, 0);
    native_->listening = reader;
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    if (native_->bigIcon)
        DestroyIcon(native_->bigIcon);
    if (native_->smallIcon)
        DestroyIcon(native_->smallIcon);
    win32::EndAccessibility();
    Application = nullptr;
}

void TApplication::SetTitle(const kit::Text& title) {
    native_->title = title;
}

void TApplication::SetIcon(const std::vector<kit::IconImage>& images) {
    Native& n = *native_;
    n.iconImages = images;
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    // The program's own icon resource holds every size the system asks
    // for; the images stand in where there is none.
    HINSTANCE self = GetModuleHandleW(nullptr);
    auto load = [&](int size) {
        HICON icon = static_cast<HICON>(LoadImageW(self, L"MAINICON", IMAGE_ICON, size, size, 0));
        return icon ? icon : win32::IconOf(images, size);
    };
    if (n.bigIcon)
        DestroyIcon(n.bigIcon);
    if (n.smallIcon)
        DestroyIcon(n.smallIcon);
    n.bigIcon = load(big);
    n.smallIcon = load(small);
    for (const auto& form : n.forms)
        win32::ApplyIcons(n, *form);
}

// Windows names a program by its file and version record.
void TApplication::SetIdentity(const kit::Text&, const kit::Text&) {}

void TApplication::RequireColours(int bits) {
    HDC dc = GetDC(nullptr);
    const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    if (depth >= bits)
        return;
    char line[200];
    std::snprintf(line, sizeof line,
                  "the display has %d bits a pixel; the game needs at least %d: set the display "
                  "to 16 or 32 bits a pixel",
                  depth, bits);
    std::fprintf(stderr, "patamoko: %s\n", line);
    MessageBoxW(nullptr, win32::Wide(line).c_str(), win32::Wide(native_->title).c_str(),
                MB_OK | MB_ICONERROR);
    std::exit(1);
}

int TApplication::FitScale(kit::Size client) {
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    native_->scale = win32::ScaleAt(primary, win32::DpiOfMonitor(primary), client, win32::FormStyle,
                                    win32::FormExStyle);
    for (const auto& form : native_->forms)
        form->native().SetScale(native_->scale);
    return native_->scale;
}

void TApplication::RegisterForm(std::unique_ptr<TForm> form) {
    TForm* f = form.get();
    native_->forms.push_back(std::move(form));
    if (!native_->mainForm)
        native_->mainForm = f;
    win32::ApplyIcons(*native_, *f);
    f->DoCreate();
}

void TApplication::Run() {
    HWND main = native_->MainWindow();
    if (!main)
        return;
    // As the program was started: minimised where that was asked; one
    // size, so never maximised, and never hidden.
    STARTUPINFOW start{};
    start.cb = sizeof start;
    GetStartupInfoW(&start);
    int show = SW_SHOWNORMAL;
    if (start.dwFlags & STARTF_USESHOWWINDOW) {
        switch (start.wShowWindow) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            show = start.wShowWindow;
            break;
        default:
            break;
        }
    }
    ShowWindow(main, show);
    UpdateWindow(main);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        win32::Dispatch(msg);
}

void TApplication::DestroyForms() {
    native_->mainForm = nullptr;
    while (!native_->forms.empty())
        native_->forms.pop_back();
}

void TApplication::ShowException(const std::exception& e) {
    ShowException(kit::Text(e.what()));
}

void TApplication::ShowException(const kit::Text& message) {
    win32::ShowBox(native_->MainWindow(), win32::ExceptionText(message),
                   win32::Wide(native_->title), MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const kit::Text& text, const kit::Text& caption) {
    // The system's box, owned by the main form: the form is disabled while
    // it is open and active again, with its focus, when it closes.
    return win32::ShowBox(native_->MainWindow(), win32::Wide(text), win32::Wide(caption), MB_OK);
}

bool TApplication::Listening() const {
    return native_->listening;
}
