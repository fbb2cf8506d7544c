// The floor of the Windows start-up benchmark: a bare Win32 program that
// opens a window of the game's title, client size, border and place and
// blits the game's first frame (as the Linux build's bench-frames renders
// it) as one bitmap. No kit, no font, no picture of its own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "Places.h"
#include "Product.h"

#include <string>

// The frame's pixels, RGB32 rows of ClientWidth, embedded by the assembler.
extern "C" const unsigned char floor_frame[];
asm(".section .rdata,\"dr\"\n"
    ".balign 64\n"
    ".global floor_frame\n"
    "floor_frame:\n"
    ".incbin \"" PATAMOKO_FIRST_FRAME "\"\n"
    ".text\n");

namespace {

constexpr DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader,
                          places::ClientWidth,
                          -places::ClientHeight,
                          1,
                          32,
                          BI_RGB,
                          0,
                          0,
                          0,
                          0,
                          0};
        SetDIBitsToDevice(dc, 0, 0, places::ClientWidth, places::ClientHeight, 0, 0, 0,
                          places::ClientHeight, floor_frame, &info, DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

std::wstring Wide(const char* utf8) {
    std::wstring out(std::size_t(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), int(out.size()));
    return out;
}

} // namespace

int main() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"bench-bare";
    RegisterClassW(&wc);
    RECT r{0, 0, places::ClientWidth, places::ClientHeight};
    AdjustWindowRectEx(&r, Style, FALSE, 0);
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, Wide(product::Title).c_str(), Style,
                        places::WindowOrigin.left, places::WindowOrigin.top, r.right - r.left,
                        r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
