// splash.cpp - the icon and the splash screen.
#include "launcher/splash.h"

#include "resources/resource_ids.h"

void ShowIconAndSplash(RunState& state) {
    // Loaded without LR_SHARED, so the handle needs DestroyIcon later; it comes first because the
    // splash call takes it.
    state.icon = static_cast<HICON>(LoadImageA(state.instance, MAKEINTRESOURCEA(HM_IDI_HARROWMERE),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ShowSplashscreen(state.instance, HM_IDB_SPLASH, HM_IDS_PRODUCT_NAME, state.icon);
}
