// splash_window_win32.cpp - the splash dialog on Windows (see splash_window.h).
#include "platform/standins/engine/splash_window.h"

#include <cerrno>
#include <cstdlib>

#include "platform/standins/engine/engine_limits.h"
#include "platform/standins/engine/engine_trace.h"
#include "resources/resource_ids.h"

namespace {

// Slice of the hold between two paints of the splash.
constexpr DWORD kHoldSliceMs = 10;

HWND g_splash = nullptr;
HBITMAP g_picture = nullptr;  // the control does not own it; freed after the window
DWORD g_shown_at = 0;

INT_PTR CALLBACK SplashProc(HWND, UINT message, WPARAM, LPARAM) {
    // Nothing to handle: the static control paints the picture.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

long HoldMs() {
    const char* v = std::getenv("DEMO_SPLASH_MS");
    if (!v || !*v) return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (errno != 0 || *end != '\0' || n < 0 || n > engine_limits::kMaxHoldMs) return 0;
    return n;
}

// The window grows or shrinks to the picture and is centred on the work
// area: the template's 211 x 147 dialog units depend on the font, the
// picture's 500 x 300 pixels do not.
void FitToPicture(HWND window, HWND image, const BITMAP& info) {
    RECT frame{0, 0, info.bmWidth, info.bmHeight};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT area{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    const int left = area.left + (area.right - area.left - width) / 2;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(window, &client);
    MoveWindow(image, 0, 0, client.right, client.bottom, TRUE);
}

}  // namespace

void ShowSplashWindow(HINSTANCE instance, int bitmap_id, int string_id, HICON icon) {
    if (g_splash) {
        engine_trace::Note("splash: already up");
        return;
    }
    HWND window =
        CreateDialogParamA(instance, MAKEINTRESOURCEA(HM_IDD_SPLASH), nullptr, SplashProc, 0);
    if (!window) {
        engine_trace::Note("splash: no dialog %d (error %lu)", HM_IDD_SPLASH, GetLastError());
        return;
    }
    g_splash = window;
    g_shown_at = GetTickCount();

    char title[engine_limits::kTitleChars] = "";
    if (LoadStringA(instance, UINT(string_id), title, engine_limits::kTitleChars) > 0)
        SetWindowTextA(window, title);
    if (icon) {
        SendMessageA(window, WM_SETICON, ICON_BIG, LPARAM(icon));
        SendMessageA(window, WM_SETICON, ICON_SMALL, LPARAM(icon));
    }

    HWND image = GetDlgItem(window, HM_IDC_SPLASH_IMAGE);
    g_picture = HBITMAP(
        LoadImageA(instance, MAKEINTRESOURCEA(bitmap_id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    if (image && g_picture && GetObjectA(g_picture, sizeof info, &info)) {
        SendMessageA(image, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(g_picture));
        FitToPicture(window, image, info);
    } else {
        engine_trace::Note("splash: no picture %d", bitmap_id);
    }
    ShowWindow(window, SW_SHOW);
    // Nobody pumps messages until the game runs: paint now.
    UpdateWindow(window);
    engine_trace::Note("splash: \"%s\" up, %ld x %ld, %d bpp", title, long(info.bmWidth),
                       long(info.bmHeight), int(info.bmBitsPixel));
}

void HideSplashWindow() {
    if (!g_splash) return;
    const long hold = HoldMs();
    while (long(GetTickCount() - g_shown_at) < hold) {
        // Only the splash's own messages: the thread's queue is the game's.
        MSG message;
        while (PeekMessageA(&message, g_splash, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(kHoldSliceMs);
    }
    DestroyWindow(g_splash);
    g_splash = nullptr;
    if (g_picture) DeleteObject(g_picture);
    g_picture = nullptr;
    engine_trace::Note("splash: down");
}
