// splash_window.h - the demo engine's splash screen as a real window, on
// Windows only; elsewhere the splash is just its 'ENGN' trace line.
//
// Contract:
// - ShowSplashWindow creates the dialog of template HM_IDD_SPLASH from the
//   program's resources (`instance`), titles it with string `string_id`, puts
//   bitmap `bitmap_id` into its image control, sizes it to the picture, centres
//   and paints it, and returns at once. A second call while one is up, or a
//   missing resource, only writes a note on 'ENGN'.
// - HideSplashWindow destroys the window and frees the picture; without a
//   splash it does nothing. With DEMO_SPLASH_MS=N (0..60000) in the
//   environment, it first keeps the splash up until N ms after it was shown,
//   painting it meanwhile (for screenshots).
// - One thread: the launcher's.
#pragma once

#include <windows.h>

#if defined(_WIN32)
void ShowSplashWindow(HINSTANCE instance, int bitmap_id, int string_id, HICON icon);
void HideSplashWindow();
#else
inline void ShowSplashWindow(HINSTANCE, int, int, HICON) {}
inline void HideSplashWindow() {}
#endif
