/*
 * Finds how dense a screen is and which whole-number scale a form gets there. Functions that older
 * systems lack are looked up by name at run time, and where one is not found an older call takes
 * its place, down to the density of the whole system. BecomeDpiAware has to run before the first
 * window is made, since a process that is not aware is told scaled densities and sizes.
 */
#include "Dpi.h"

#include "ScaleRule.h"

namespace win32 {

namespace {

// Newer than Windows 8, so looked up where they are.
template <class F> F Find(const wchar_t* module, const char* name) {
    // A module already loaded is used as it is. One loaded here is not released, so the pointers
    // kept in statics stay valid.
    HMODULE m = GetModuleHandleW(module);
    if (!m)
        m = LoadLibraryW(module);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

using SetContextFn = BOOL(WINAPI*)(HANDLE);
using SetAwarenessFn = HRESULT(WINAPI*)(int);
using MonitorDpiFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using WindowDpiFn = UINT(WINAPI*)(HWND);
using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

const HANDLE PerMonitorV2 =
    reinterpret_cast<HANDLE>(-4); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
const HANDLE PerMonitor = reinterpret_cast<HANDLE>(-3); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE
constexpr int ProcessPerMonitor = 2;                    // PROCESS_PER_MONITOR_DPI_AWARE
constexpr int EffectiveDpi = 0;                         // MDT_EFFECTIVE_DPI

UINT SystemDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? UINT(dpi) : 96;
}

} // namespace

void BecomeDpiAware() {
    // Once set (by the manifest, or here) it cannot be changed: the calls
    // then fail, which is fine.
    if (auto set = Find<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (!set(PerMonitorV2))
            set(PerMonitor); // before Windows 10's Creators Update
        // Finding the function settles it, even when it refuses; the older ones serve systems
        // without it.
        return;
    }
    if (auto set = Find<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
        set(ProcessPerMonitor);
        return;
    }
    SetProcessDPIAware();
}

UINT DpiOfMonitor(HMONITOR monitor) {
    static const auto get = Find<MonitorDpiFn>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (get && monitor && SUCCEEDED(get(monitor, EffectiveDpi, &x, &y)) && x > 0)
        return x;
    return SystemDpi();
}

UINT DpiOf(HWND hwnd) {
    static const auto get = Find<WindowDpiFn>(L"user32.dll", "GetDpiForWindow");
    if (get && hwnd)
        if (const UINT dpi = get(hwnd))
            return dpi;
    // A null window gets the primary monitor's density.
    return DpiOfMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY));
}

void AdjustForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto adjust = Find<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

int ScaleAt(HMONITOR monitor, UINT dpi, kit::Size client, DWORD style, DWORD exStyle) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(monitor, &mi);
    // Around an empty client area only the frame is left. It is passed apart from the client
    // because it does not grow with the layout's scale. At 144 dpi the scale asked for is 1.5.
    RECT frame{0, 0, 0, 0};
    AdjustForDpi(frame, style, exStyle, dpi);
    return kit::WholeScale(dpi / 96.0, client, {frame.right - frame.left, frame.bottom - frame.top},
                           {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top});
}

} // namespace win32
